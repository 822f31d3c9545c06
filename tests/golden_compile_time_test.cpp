// codeOf and the decoding walk at compile time against the golden tables of
// the built-in model: writes a source with a static_assert for every word's
// code and every code's text, and compiles it with the build's compiler and
// include path. A changed code fails this test, not the build; the failed
// assertions are named, with what the same functions give at run time.
// Usage: golden_compile_time_test COMPILER [FLAG...]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "golden_tables.h"
#include "program_runner.h"
#include "shown_text.h"
#include "wordcode.hpp"

namespace {

constexpr unsigned kTextCapacity = 257;  // no text is longer than 255

// A string literal of the bytes: octal escapes, which take at most three
// digits, so that no following character joins an escape.
std::string literal(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\' || byte == '?') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    return out + "\"";
}

// The text of a code as wordcode decode prints it, from the walk the
// compiler runs.
constexpr std::string_view kPreamble = R"(#include <wordcode/wordcode.hpp>

#include <cstdint>
#include <string_view>

namespace {

constexpr bool decodesTo(std::uint32_t code, std::string_view expected) {
    char text[257] = {};
    wordcode::decodeWalkOf(wordcode::kContextModel, code, text, sizeof text);
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    return std::string_view(text, length) == expected;
}

}  // namespace

)";

std::string assertions(const golden::ModelTables& tables) {
    std::string source(kPreamble);
    for (const golden::CodeRow& row : tables.codes) {
        source += "static_assert(wordcode::codeOf(" + literal(row.word) + ") == 0x" +
                  golden::hexCode(row.code) + "u, \"golden:" + tables.name +
                  ".codes:" + std::to_string(row.line) + "\");\n";
    }
    for (const golden::TextRow& row : tables.texts) {
        source += "static_assert(decodesTo(0x" + golden::hexCode(row.code) + "u, " +
                  literal(row.text) + "), \"golden:" + tables.name +
                  ".texts:" + std::to_string(row.line) + "\");\n";
    }
    return source;
}

std::string textAtRunTime(std::uint32_t code) {
    char text[kTextCapacity] = {};
    wordcode::decodeWalkOf(wordcode::kContextModel, code, text, kTextCapacity);
    std::string_view shown(text);
    while (!shown.empty() && shown.back() == ' ') {
        shown.remove_suffix(1);
    }
    return std::string(shown);
}

// Each failed assertion the compiler names, with the same functions'
// results at run time.
std::size_t reportFailures(const golden::ModelTables& tables, const std::string& messages,
                           golden::Mismatches& mismatches) {
    const std::regex tag("golden:" + tables.name + R"(\.(codes|texts):([0-9]+))");
    std::set<std::pair<std::string, std::size_t>> failed;
    for (auto it = std::sregex_iterator(messages.begin(), messages.end(), tag);
         it != std::sregex_iterator(); ++it) {
        failed.emplace((*it)[1].str(), std::stoul((*it)[2].str()));
    }
    constexpr const char* kCoder = "codeOf at compile time";
    for (const golden::CodeRow& row : tables.codes) {
        if (failed.contains({"codes", row.line})) {
            mismatches.add(tables.name + ".codes", row.line, kCoder, row.shownWord,
                           golden::hexCode(row.code), golden::hexCode(wordcode::codeOf(row.word)));
        }
    }
    for (const golden::TextRow& row : tables.texts) {
        if (failed.contains({"texts", row.line})) {
            mismatches.add(tables.name + ".texts", row.line, "decodeWalkOf at compile time",
                           golden::hexCode(row.code), golden::quoted(row.shownText),
                           golden::quoted(wordcode::escapedLine(textAtRunTime(row.code))));
        }
    }
    return failed.size();
}

std::string privateDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string directory =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/wordcode-golden-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) {
        std::perror(directory.c_str());
        std::exit(1);
    }
    return directory;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: golden_compile_time_test COMPILER [FLAG...]\n", stderr);
        return 2;
    }
    golden::Mismatches mismatches("golden_compile_time");
    for (const golden::ModelTables& tables : golden::readAllTables()) {
        if (!tables.builtIn) {
            continue;  // only the built-in table is visible to the compiler
        }
        const std::string directory = privateDirectory();
        const std::string source = directory + "/golden_codes.cpp";
        std::ofstream(source, std::ios::binary) << assertions(tables);
        std::vector<std::string> arguments(argv + 2, argv + argc);
        arguments.insert(arguments.end(), {"-std=c++20", "-fsyntax-only", source});
        const ProgramRun run = runProgram(argv[1], arguments);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        if (run.status != 0 && reportFailures(tables, run.err + run.out, mismatches) == 0) {
            mismatches.fault("the compiler failed on no assertion of the tables:\n" +
                             run.err.substr(0, 4000));
        }
        mismatches.countChecked(tables.codes.size() + tables.texts.size());
    }
    return mismatches.finish();
}
