// Writes a context table as C++ source, or as a header, that defines it under
// a name of the user's choosing, byte for byte the same for the same table and
// header.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "word_coder.h"

namespace wordcode {

struct CppSourceOptions {
    // The table's name, optionally qualified: "kTrainedModel", "acme::kNames".
    std::string name = "kTrainedModel";
    // Lines of the opening comment, after the one that says the file is
    // generated; the table's fingerprint follows them.
    std::vector<std::string> headerLines;
    // The word lists, each byte for byte, as NAMETrainedOn (nullptr-terminated).
    std::vector<std::string> trainedOn;
    // Writes the built-in table's own header, coder/context_model.h, byte
    // for byte as it has always been written: the one table in the
    // namespace wordcode, whose types it names from there.
    bool builtInTable = false;
};

// Why name cannot name the table, or nothing: not identifiers joined by
// "::", or a name that would clash with what the library's headers declare
// (any name in the namespace wordcode among them).
std::optional<std::string> cppNameProblem(const std::string& name);

// The source: it includes <wordcode/word_coder.h> and defines, with external
// linkage, const ::wordcode::ContextTable NAME and const char* const
// NAMETrainedOn[], so that a program declares
//   extern const wordcode::ContextTable NAME;
// and codes with it. name must pass cppNameProblem.
std::string cppSourceText(const ContextTable& table, const CppSourceOptions& options);

// The same table as a header: it includes <wordcode/context_table.h> and
// defines inline constexpr ::wordcode::ContextTable NAME and
// NAMETrainedOn[], so that a program includes it and codes with the table,
// at compile time too (wordcode::codeOf(NAME, "word")). The built-in
// table, coder/context_model.h, is one, written with builtInTable and the
// name wordcode::kContextModel; any other name must pass cppNameProblem.
std::string hppSourceText(const ContextTable& table, const CppSourceOptions& options);

}  // namespace wordcode
