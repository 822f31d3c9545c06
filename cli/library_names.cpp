#include "library_names.h"

#include <algorithm>

namespace wordcode::tools {

const char* libraryExporting(std::string_view name) {
    const ExportedName* end = kExportedNames + kExportedNameCount;
    const ExportedName* found = std::lower_bound(
        kExportedNames, end, name,
        [](const ExportedName& entry, std::string_view wanted) { return entry.name < wanted; });
    if (found == end || found->name != name) {
        return nullptr;
    }
    return kExportingLibraries[found->library];
}

const char* wordcodePrefixOf(std::string_view name) {
    // The C interface, the SQLite extension's entry point, the PostgreSQL
    // extension's functions and their info records.
    static constexpr const char* kPrefixes[] = {"wordcode_", "sqlite3_wordcode",
                                                "pg_finfo_wordcode"};
    for (const char* prefix : kPrefixes) {
        if (name.starts_with(prefix)) {
            return prefix;
        }
    }
    return nullptr;
}

}  // namespace wordcode::tools
