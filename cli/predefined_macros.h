// The macros that C++ compilers predefine under names a table could take
// (linux and unix in GNU modes): a table named after one would have its
// name replaced by the macro's value wherever its source is compiled. The
// list is made at configure time from this build's own compiler, and from
// clang where it is installed, in GNU and strict modes
// (cli/predefined_macros.cmake); names that a table could not take anyway
// (reserved ones, those written like a macro) are left out.
#pragma once

#include <cstddef>
#include <string_view>

namespace wordcode::tools {

struct PredefinedMacro {
    const char* name;
    const char* definedBy;  // "c++ -std=gnu++17": the first compiler and mode found to define it
};

// Sorted by name, byte by byte, each name once; kPredefinedMacroCount of
// them, then {nullptr, nullptr}.
extern const PredefinedMacro kPredefinedMacros[];
extern const std::size_t kPredefinedMacroCount;

// The compiler and mode that predefine name as a macro, or nullptr.
const char* compilerPredefining(std::string_view name);

}  // namespace wordcode::tools
