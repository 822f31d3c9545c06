/*
 * Maps an exported name to its library by binary search, so kExportedNames must stay sorted by
 * name.
 */
#include "library_names.h"

#include <algorithm>

namespace wordcode::tools {

const char* libraryExporting(std::string_view name) {
    const ExportedName* end = kExportedNames + kExportedNameCount;
    const ExportedName* found = std::lower_bound(
        kExportedNames, end, name,
        [](const ExportedName& entry, std::string_view wanted) { return entry.name < wanted; });
    // An absent name lands on the next greater entry, or on end.
    if (found == end || found->name != name) {
        return nullptr;
    }
    return kExportingLibraries[found->library];
}

}  // namespace wordcode::tools
