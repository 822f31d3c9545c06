/*
 * Reads a pair of files for each model name in a fixed list, one of codes and one of texts, into
 * rows that keep both the written form and the plain bytes, and turns a test's mismatches into an
 * exit status. readAllTables asks goldenDirectory for the place, then readCodes and readTexts
 * share forEachDataLine for splitting lines and unescaped and parsedCode for the fields. A
 * malformed line or a short table ends the process in unreadable, so a caller gets complete tables
 * or nothing. Mismatches only counts and prints; call finish last, since it reports the totals as
 * they stand.
 */
#include "golden_tables.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace golden {

namespace {

constexpr const char* kModelNames[] = {"american-english-0.1", "american-english-0.2",
                                       "american-english-0.3"};
constexpr const char* kBuiltInModel = "american-english-0.3";
// Lines without a tab are skipped silently, so these floors are what stops a cut-off or emptied
// file from passing as a small table. The messages in readCodes and readTexts repeat the numbers
// and must change with them.
constexpr std::size_t kLeastCodeRows = 2000;
constexpr std::size_t kLeastTextRows = 1000;
constexpr std::size_t kShownMismatches = 40;

[[noreturn]] void unreadable(const std::string& path, std::size_t line, const std::string& why) {
    std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), line, why.c_str());
    std::exit(1);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The three escapes of a table: \t, \\ and \xHH (upper-case hex).
std::optional<std::string> unescaped(std::string_view shown) {
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes += shown[i];
        } else if (i + 1 < shown.size() && (shown[i + 1] == 't' || shown[i + 1] == '\\')) {
            bytes += shown[i + 1] == 't' ? '\t' : '\\';
            // Skips the escaped character, so that two backslashes and a t give a backslash and a
            // t, not a backslash and a tab.
            ++i;
        } else if (i + 3 < shown.size() && shown[i + 1] == 'x' && hexDigit(shown[i + 2]) >= 0 &&
                   hexDigit(shown[i + 3]) >= 0) {
            bytes += static_cast<char>(hexDigit(shown[i + 2]) * 16 + hexDigit(shown[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<std::uint32_t> parsedCode(std::string_view text) {
    // Exactly eight digits fill 32 bits, so the loop below cannot overflow; 0000002A gives 2 * 16
    // + 10 = 42.
    if (text.size() != 8) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
}

// Calls row(line, left, right) for each data line, split at its one tab.
template <typename Row>
void forEachDataLine(const std::string& path, Row row) {
    // Binary mode keeps a CR before the LF on every platform; in a code file it makes a ninth
    // character, which parsedCode refuses.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        unreadable(path, 0, "cannot be read");
    }
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;  // a comment
        }
        if (line.find('\t', tab + 1) != std::string::npos) {
            unreadable(path, number, "more than one tab");
        }
        // Both views point into line, which the next getline overwrites, so row must copy what it
        // keeps.
        row(number, std::string_view(line).substr(0, tab), std::string_view(line).substr(tab + 1));
    }
}

std::vector<CodeRow> readCodes(const std::string& path) {
    std::vector<CodeRow> rows;
    forEachDataLine(path, [&](std::size_t line, std::string_view word, std::string_view code) {
        const auto bytes = unescaped(word);
        const auto value = parsedCode(code);
        if (!bytes || !value) {
            unreadable(path, line, "not WORD<TAB>CODE");
        }
        rows.push_back(CodeRow{line, std::string(word), *bytes, *value});
    });
    if (rows.size() < kLeastCodeRows) {
        unreadable(path, 0, "fewer than 2000 words");
    }
    return rows;
}

std::vector<TextRow> readTexts(const std::string& path) {
    std::vector<TextRow> rows;
    forEachDataLine(path, [&](std::size_t line, std::string_view code, std::string_view text) {
        const auto value = parsedCode(code);
        const auto bytes = unescaped(text);
        if (!value || !bytes) {
            unreadable(path, line, "not CODE<TAB>TEXT");
        }
        rows.push_back(TextRow{line, *value, std::string(text), *bytes});
    });
    if (rows.size() < kLeastTextRows) {
        unreadable(path, 0, "fewer than 1000 codes");
    }
    return rows;
}

}  // namespace

std::string goldenDirectory() {
    const char* chosen = std::getenv("WORDCODE_GOLDEN_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : GOLDEN_SOURCE_DIR;
}

std::vector<ModelTables> readAllTables() {
    const std::string directory = goldenDirectory();
    std::vector<ModelTables> all;
    for (const char* name : kModelNames) {
        ModelTables tables;
        tables.name = name;
        // Models come from MODELS_DIR even when the environment moves the tables, so changed
        // tables are still held against the same models.
        tables.modelPath = std::string(MODELS_DIR) + "/" + name + ".model";
        tables.builtIn = tables.name == kBuiltInModel;
        tables.codes = readCodes(directory + "/" + name + ".codes");
        tables.texts = readTexts(directory + "/" + name + ".texts");
        all.push_back(std::move(tables));
    }
    return all;
}

std::string hexCode(std::uint32_t code) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
    return text;
}

std::string quoted(std::string_view shown) {
    std::string out(1, '"');
    out += shown;
    out += '"';
    return out;
}

void Mismatches::add(const std::string& file, std::size_t line, std::string_view coder,
                     std::string_view item, std::string_view expected, std::string_view actual) {
    // Counts before comparing: the 41st mismatch is counted but not printed, and finish reports it
    // as one more.
    if (++count_ <= kShownMismatches) {
        std::ostringstream shown;
        shown << file << ':' << line << ": " << coder << ": " << item << ": expected " << expected
              << ", got " << actual << '\n';
        std::fputs(shown.str().c_str(), stderr);
    }
}

void Mismatches::fault(const std::string& what) {
    ++count_;
    std::fprintf(stderr, "%s\n", what.c_str());
}

int Mismatches::finish() const {
    if (count_ > kShownMismatches) {
        std::fprintf(stderr, "... and %zu more\n", count_ - kShownMismatches);
    }
    std::printf("%s: %zu results checked against the golden tables in %s, %zu wrong\n",
                test_.c_str(), checked_, goldenDirectory().c_str(), count_);
    // A run that checked nothing fails too, so a test that skipped its work cannot pass.
    return count_ == 0 && checked_ > 0 ? 0 : 1;
}

}  // namespace golden
