#include "cpp_source.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "alphabet.h"

namespace wordcode {

namespace {

std::string rowComment(unsigned row) {
    const char symbol = symbolAt(row);
    if (symbol == ' ') {
        return "space";
    }
    return std::string("'") + symbol + "'";
}

std::string entryText(const ModelEntry& entry) {
    char text[32];
    // Symbols are printed as character literals; the alphabet holds no quote or backslash.
    std::snprintf(text, sizeof text, "{'%c', %5u}", static_cast<char>(entry.symbol),
                  static_cast<unsigned>(entry.weight));
    return text;
}

// A path as a string literal. Control bytes and bytes past ASCII are written
// as three-digit octal escapes, which never take in a digit that follows, so
// the file stays plain ASCII and the string holds exactly the path's bytes;
// an escaped question mark can never start a trigraph.
std::string stringLiteral(const std::string& bytes) {
    std::string literal = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
            literal += escape;
        } else {
            literal += c;
        }
    }
    return literal + '"';
}

bool isIdentifier(const std::string& part) {
    if (part.empty() || (part[0] >= '0' && part[0] <= '9')) {
        return false;
    }
    return std::ranges::all_of(part, [](char c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        return letter || (c >= '0' && c <= '9');
    });
}

// The words C++20 reserves, and the alternative tokens: none can name anything.
constexpr std::string_view kKeywords[] = {"alignas",       "alignof",     "and",
                                          "and_eq",        "asm",         "auto",
                                          "bitand",        "bitor",       "bool",
                                          "break",         "case",        "catch",
                                          "char",          "char8_t",     "char16_t",
                                          "char32_t",      "class",       "compl",
                                          "concept",       "const",       "consteval",
                                          "constexpr",     "constinit",   "const_cast",
                                          "continue",      "co_await",    "co_return",
                                          "co_yield",      "decltype",    "default",
                                          "delete",        "do",          "double",
                                          "dynamic_cast",  "else",        "enum",
                                          "explicit",      "export",      "extern",
                                          "false",         "float",       "for",
                                          "friend",        "goto",        "if",
                                          "inline",        "int",         "long",
                                          "mutable",       "namespace",   "new",
                                          "noexcept",      "not",         "not_eq",
                                          "nullptr",       "operator",    "or",
                                          "or_eq",         "private",     "protected",
                                          "public",        "register",    "reinterpret_cast",
                                          "requires",      "return",      "short",
                                          "signed",        "sizeof",      "static",
                                          "static_assert", "static_cast", "struct",
                                          "switch",        "template",    "this",
                                          "thread_local",  "throw",       "true",
                                          "try",           "typedef",     "typeid",
                                          "typename",      "union",       "unsigned",
                                          "using",         "virtual",     "void",
                                          "volatile",      "wchar_t",     "while",
                                          "xor",           "xor_eq"};

// What <wordcode/word_coder.h> declares at global scope, directly or
// through <array> and <cstdint>, and the standard library's namespace: a
// table, or the outermost namespace of one, of that name would clash with
// it.
constexpr std::string_view kTakenGlobally[] = {
    "std",           "wordcode",      "errno",         "assert",         "size_t",
    "ptrdiff_t",     "nullptr_t",     "max_align_t",   "int8_t",         "int16_t",
    "int32_t",       "int64_t",       "uint8_t",       "uint16_t",       "uint32_t",
    "uint64_t",      "intptr_t",      "uintptr_t",     "intmax_t",       "uintmax_t",
    "int_fast8_t",   "int_fast16_t",  "int_fast32_t",  "int_fast64_t",   "uint_fast8_t",
    "uint_fast16_t", "uint_fast32_t", "uint_fast64_t", "int_least8_t",   "int_least16_t",
    "int_least32_t", "int_least64_t", "uint_least8_t", "uint_least16_t", "uint_least32_t",
    "uint_least64_t"};

template <std::size_t N>
bool holds(const std::string_view (&names)[N], const std::string& name) {
    return std::ranges::find(names, name) != std::end(names);
}

// A macro by convention: upper case, digits and underscores only.
bool looksLikeAMacro(const std::string& part) {
    return std::ranges::none_of(part, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Names the implementation reserves: a double underscore anywhere, or an
// underscore and a capital letter at the start.
bool isReserved(const std::string& part) {
    return part.find("__") != std::string::npos ||
           (part.size() > 1 && part[0] == '_' && part[1] >= 'A' && part[1] <= 'Z');
}

std::vector<std::string> nameParts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find("::", start);
        parts.push_back(name.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 2;
    }
}

void appendRows(std::string& text, const ContextTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        text += "    {  // row ";
        text += std::to_string(r);
        text += ": after ";
        text += rowComment(r);
        text += '\n';
        for (unsigned j = 0; j < kSymbolCount; j += 6) {
            text += "       ";
            for (unsigned k = j; k < j + 6 && k < kSymbolCount; ++k) {
                text += ' ';
                text += entryText(table[r][k]);
                text += ',';
            }
            text += "\n";
        }
        text += "    },\n";
    }
}

// What differs between the two forms: the lines before the namespace, and
// how each object is declared (the table's type follows).
struct SourceForm {
    const char* opening;
    const char* trainedOnDeclaration;
    const char* tableDeclaration;
};

constexpr SourceForm kExternalSource{"#include <wordcode/word_coder.h>\n\n",
                                     "extern const char* const ", "extern const "};
// A header whose objects the compiler sees, so that codes of the table can
// be computed at compile time (codeOf, exactCode).
constexpr SourceForm kInlineHeader{"#pragma once\n\n#include <wordcode/context_table.h>\n\n",
                                   "inline constexpr const char* ", "inline constexpr "};

// The table's type from the global scope, so that no namespace of the
// table's name (x::wordcode) can take it over; the built-in table's file
// has always written it from inside the namespace wordcode, where the
// shorter form is the same type.
std::string tableType(const CppSourceOptions& options) {
    return options.builtInTable ? "wordcode::ContextTable " : "::wordcode::ContextTable ";
}

std::string sourceText(const ContextTable& table, const CppSourceOptions& options,
                       const SourceForm& form) {
    std::vector<std::string> parts = nameParts(options.name);
    const std::string name = parts.back();
    parts.pop_back();
    std::string space;
    for (const std::string& part : parts) {
        space += (space.empty() ? "" : "::") + part;
    }

    std::string text = "// Generated by wordcode train: do not edit by hand.\n";
    for (const std::string& line : options.headerLines) {
        text += line.empty() ? "//\n" : "// " + line + "\n";
    }
    char fingerprint[32];
    std::snprintf(fingerprint, sizeof fingerprint, "// Fingerprint: %08X\n",
                  static_cast<unsigned>(modelFingerprint(table)));
    text += fingerprint;
    text += form.opening;
    if (!space.empty()) {
        text += "namespace " + space + " {\n\n";
    }
    text +=
        std::string("// clang-format off\n") + form.trainedOnDeclaration + name + "TrainedOn[] = {";
    for (const std::string& path : options.trainedOn) {
        text += stringLiteral(path);
        text += ", ";
    }
    text +=
        std::string("nullptr};\n\n") + form.tableDeclaration + tableType(options) + name + " = {\n";
    appendRows(text, table);
    text += "};\n// clang-format on\n";
    if (!space.empty()) {
        text += "\n}  // namespace " + space + "\n";
    }
    return text;
}

}  // namespace

std::optional<std::string> cppNameProblem(const std::string& name) {
    const std::vector<std::string> parts = nameParts(name);
    for (const std::string& part : parts) {
        if (!isIdentifier(part)) {
            return std::string("not a C++ name: identifiers (letters, digits, _) joined by ::");
        }
        if (holds(kKeywords, part)) {
            return "not a C++ name: \"" + part + "\" is a keyword";
        }
        if (isReserved(part)) {
            return "not a C++ name: \"" + part + "\" is reserved";
        }
        if (looksLikeAMacro(part)) {
            return "not a name for a table: \"" + part + "\" is written like a macro";
        }
    }
    // At global scope every name that begins with an underscore is the
    // implementation's.
    if (parts.size() == 1 && parts.front()[0] == '_') {
        return "not a C++ name: \"" + name + "\" is reserved at global scope";
    }
    // The namespace wordcode is the library's: a table there could take
    // the place of any name the library declares, now or later.
    if (parts.size() > 1 && parts.front() == "wordcode") {
        return "not a name for a table: the namespace wordcode is the library's";
    }
    // The program's function, at global scope: neither the table nor a
    // namespace there may take its name (a namespace main does not compile
    // beside int main()); a name in a namespace may.
    const bool program = parts.front() == "main";
    if (program || holds(kTakenGlobally, parts.front())) {
        return "not a name for a table: \"" + parts.front() + "\" is taken";
    }
    return std::nullopt;
}

std::string cppSourceText(const ContextTable& table, const CppSourceOptions& options) {
    return sourceText(table, options, kExternalSource);
}

std::string hppSourceText(const ContextTable& table, const CppSourceOptions& options) {
    return sourceText(table, options, kInlineHeader);
}

}  // namespace wordcode
