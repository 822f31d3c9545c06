// The golden tables of tests/golden: the codes of words and the texts of
// codes that every version and binding gives under each shipped model, for
// good. The golden tests read them from WORDCODE_GOLDEN_DIR when it is set
// (the meta-test points it at a changed copy), else from the source tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace golden {

struct CodeRow {
    std::size_t line = 0;   // 1-based, in the file
    std::string shownWord;  // as the file writes it
    std::string word;       // its bytes
    std::uint32_t code = 0;
};

struct TextRow {
    std::size_t line = 0;
    std::uint32_t code = 0;
    std::string shownText;
    std::string text;
};

struct ModelTables {
    std::string name;       // american-english-0.3
    std::string modelPath;  // models/american-english-0.3.model in the source tree
    bool builtIn = false;   // the built-in table is this model
    std::vector<CodeRow> codes;
    std::vector<TextRow> texts;
};

// WORDCODE_GOLDEN_DIR, or the source tree's tests/golden.
std::string goldenDirectory();

// Every shipped model's tables; a table that cannot be read, or holds a
// malformed line or too few rows, ends the program with status 1.
std::vector<ModelTables> readAllTables();

// A code as the tables write it: 8 upper-case hex digits.
std::string hexCode(std::uint32_t code);

// A text in a message, shown as the tables show it, in double quotes.
std::string quoted(std::string_view shown);

// Collects the mismatches of one test and prints the first of them.
class Mismatches {
public:
    explicit Mismatches(std::string test) : test_(std::move(test)) {}

    // One result that differs from its table: FILE:LINE, what gave it, the
    // word or code shown as the table shows it, and both results.
    void add(const std::string& file, std::size_t line, std::string_view coder,
             std::string_view item, std::string_view expected, std::string_view actual);
    // A fault that is no single row's (a program that failed).
    void fault(const std::string& what);
    void countChecked(std::size_t results) { checked_ += results; }

    // Prints the summary; the exit status of the test.
    int finish() const;

private:
    std::string test_;
    std::size_t count_ = 0;
    std::size_t checked_ = 0;
};

}  // namespace golden
