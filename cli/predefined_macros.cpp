/*
 * Finds a name by binary search, which relies on the table's byte order.
 */
#include "predefined_macros.h"

#include <algorithm>

namespace wordcode::tools {

const char* compilerPredefining(std::string_view name) {
    const PredefinedMacro* end = kPredefinedMacros + kPredefinedMacroCount;
    const PredefinedMacro* found = std::lower_bound(
        kPredefinedMacros, end, name,
        [](const PredefinedMacro& entry, std::string_view wanted) { return entry.name < wanted; });
    // An absent name lands on the next greater entry, or on end, whose null name must not be
    // compared.
    if (found == end || found->name != name) {
        return nullptr;
    }
    return found->definedBy;
}

}  // namespace wordcode::tools
