// The names that the C library, the maths library and the C++ standard
// library of this build export, and wordcode's own libraries and
// extensions where this build makes them. A table of C++ source at global
// scope takes its plain name as its symbol: under one of these names it
// would take the library's place when a program links it. The list is made
// at build time from the libraries themselves (cli/library_names.cmake);
// the prefixes of wordcode's own names hold whatever was built.
#pragma once

#include <cstddef>
#include <string_view>

namespace wordcode::tools {

struct ExportedName {
    const char* name;
    unsigned library;  // an index into kExportingLibraries
};

// Sorted by name, byte by byte, each name once; kExportedNameCount of them,
// then {nullptr, 0}.
extern const ExportedName kExportedNames[];
extern const std::size_t kExportedNameCount;
// "the C library (libc.so.6)" and the like, then nullptr.
extern const char* const kExportingLibraries[];

// The library that exports name, as kExportingLibraries names it, or nullptr.
const char* libraryExporting(std::string_view name);

// The prefix that begins name if it is one of those that wordcode's own
// libraries and extensions export their names under ("wordcode_",
// "sqlite3_wordcode", "pg_finfo_wordcode"), in any build and version; or
// nullptr.
const char* wordcodePrefixOf(std::string_view name);

}  // namespace wordcode::tools
