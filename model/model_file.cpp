// The model file: reading it line by line, refusing anything short of a
// sound table, and writing it back.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "alphabet.h"
#include "comment_text.h"
#include "model.h"
#include "model_check.h"

namespace wordcode {

namespace {

constexpr std::string_view kHeader = "wordcode-model 1";
// The trailing space is part of the match: "wordcode-model 2" gets the message about versions,
// while "wordcode-models" is refused as no model file at all.
constexpr std::string_view kHeaderWord = "wordcode-model ";
// It starts with '#', so such a line is still a comment to the parser, which takes the name out
// before it skips the line.
constexpr std::string_view kTrainedOn = "# trained on: ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kSpaceStandIn = '_';
// What the writer puts in comments stays far below the loader's bound,
// however many lists a table was trained on and however long their names.
constexpr std::size_t kMaxCommentBytes = 4096;
constexpr std::size_t kMaxTrainedOnLines = 100;

std::string shownSymbol(char symbol) {
    // Plain char may be signed; without this cast a byte such as 0xC3 could turn negative, fail
    // the range test for the wrong reason and print as 0xFFFFFFC3.
    const auto byte = static_cast<unsigned char>(symbol);
    if (byte > 32 && byte < 127) {
        return std::string("'") + symbol + "'";
    }
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(byte));
    return text;
}

std::string rowName(unsigned row) {
    const char symbol = symbolAt(row);
    return "row " + std::to_string(row) + " (" +
           (symbol == ' ' ? "the space" : shownSymbol(symbol)) + ")";
}

std::string entryName(unsigned row, unsigned entry) {
    return rowName(row) + ", entry " + std::to_string(entry);
}

// An empty line counts as blank too, which lets parseModelFile call front() on what remains.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A weight: decimal digits, at most 65535.
std::optional<std::uint16_t> parseWeight(std::string_view digits) {
    // Leading zeros go before the length test, so "0000123" reads as 123 and "000" as 0; an empty
    // text stays empty and is refused below.
    const std::size_t significant = digits.find_first_not_of('0');
    if (!digits.empty() && significant != std::string_view::npos) {
        digits.remove_prefix(significant);  // leading zeros are still decimal
    } else if (!digits.empty()) {
        digits = "0";
    }
    // Five digits give at most 99999, so the sum below cannot overflow; 65536 to 99999 pass here
    // and are refused after the loop.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFU) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// One entry, SYMBOL:WEIGHT; the reason it is not one, or nothing.
std::optional<std::string> parseEntry(std::string_view text, ModelEntry& entry) {
    if (text.empty()) {
        return std::string("empty: entries are separated by one space");
    }
    // The length is tested first, so text[1] exists when it is read; three characters are the
    // least that hold a symbol, the colon and one digit.
    if (text.size() < 3 || text[1] != ':') {
        return std::string("not SYMBOL:WEIGHT");
    }
    const char symbol = text[0] == kSpaceStandIn ? ' ' : text[0];
    if (text[0] == ' ' || indexOfSymbol(symbol) == kSymbolCount) {
        return shownSymbol(text[0]) + " is not a symbol (the space is written _)";
    }
    const auto weight = parseWeight(text.substr(2));
    if (!weight) {
        return std::string("the weight is not a decimal number from 0 to 65535");
    }
    // Written only once both halves are sound; on a refusal the caller's entry is left as it was.
    entry = ModelEntry{static_cast<std::uint8_t>(symbol), *weight};
    return std::nullopt;
}

// One row's line: exactly 42 entries, one space apart.
std::optional<std::string> parseRow(std::string_view line, unsigned row,
                                    ModelEntry (&entries)[kSymbolCount]) {
    unsigned count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(' ', start);
        // At the last entry end is npos, and substr cuts the huge count down to what is left of
        // the line.
        const std::string_view text = line.substr(start, end - start);
        // Spaces alone after an entry end the row: no entry is missing.
        if (count > 0 && line.find_first_not_of(' ', start) == std::string_view::npos) {
            // In "_:5 " the second pass starts at the end of the line with count 1, so entry 0 is
            // named. Tested before the count of 42, so a full row with a space after it is
            // reported as this and not as too long.
            return rowName(row) + ": a trailing space after entry " + std::to_string(count - 1);
        }
        // Also the bound of the array: without it a 43rd entry would be written past the end of
        // entries.
        if (count == kSymbolCount) {
            return rowName(row) + ": more than 42 entries";
        }
        if (const auto problem = parseEntry(text, entries[count])) {
            return entryName(row, count) + ": " + *problem;
        }
        ++count;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (count < kSymbolCount) {
        return rowName(row) + ": " + std::to_string(count) + " entries, a row has 42";
    }
    return std::nullopt;
}

ModelFileResult failure(const std::string& source, unsigned line, std::string reason) {
    return ModelFileResult{std::nullopt, ModelFileError{source, line, std::move(reason)}};
}

}  // namespace

// One pass over the lines with two pieces of state, whether the header was seen and how many rows
// are in; the first fault ends it. Only a complete table reaches checkTable, and only a table that
// passes becomes a Model.
ModelFileResult parseModelFile(std::string_view text, const std::string& source) {
    if (text.size() > kMaxModelFileBytes) {
        return failure(source, 0, "too large for a model file (over 1 MiB)");
    }
    // Left in place, the mark would make the first line differ from the header or hide its '#'.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    ContextTable table{};
    // Comments and blank lines may stand between rows, so a row's number does not give its line;
    // kept for faults that checkTable finds after the loop.
    unsigned rowLines[kSymbolCount] = {};
    std::vector<std::string> trainedOn;
    bool headerSeen = false;
    unsigned rows = 0;
    unsigned lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline this is one past the size, which ends the loop; a
        // final newline adds no empty line.
        start = end + 1;
        ++lineNumber;
        // Lines ending in CR LF are accepted; this has to precede the comparison with the header,
        // which is exact.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.substr(0, kTrainedOn.size()) == kTrainedOn) {
            trainedOn.emplace_back(line.substr(kTrainedOn.size()));
        }
        // '#' is a symbol as well, but a row opens with entry 0, the space, written _, so no such
        // row is taken for a comment.
        if (isBlank(line) || line.front() == '#') {
            continue;
        }
        if (!headerSeen) {
            if (line.substr(0, kHeaderWord.size()) == kHeaderWord && line != kHeader) {
                return failure(source, lineNumber,
                               "not a version of the model file that this wordcode reads "
                               "(it reads \"wordcode-model 1\")");
            }
            if (line != kHeader) {
                return failure(source, lineNumber,
                               "not a model file: the first line that is not blank or a comment "
                               "must be \"wordcode-model 1\"");
            }
            headerSeen = true;
            continue;
        }
        // Must come before table[rows] is touched, which would be out of bounds at 42.
        if (rows == kSymbolCount) {
            return failure(source, lineNumber, "more than 42 rows");
        }
        if (const auto problem = parseRow(line, rows, table[rows])) {
            return failure(source, lineNumber, *problem);
        }
        rowLines[rows++] = lineNumber;
    }
    if (!headerSeen) {
        return failure(source, 0,
                       text.empty() ? "empty" : "no model in it, only comments and blank lines");
    }
    if (rows < kSymbolCount) {
        // Rows count from 0, so with 41 read the message names row 41, the first one absent.
        return failure(source, lineNumber == 0 ? 1 : lineNumber,
                       "the file ends before " + rowName(rows) + ": a model has 42 rows");
    }
    if (const auto fault = checkTable(table)) {
        return failure(source, rowLines[fault->row], describe(*fault));
    }
    ModelFileResult result;
    result.model = Model::fromTable(table, std::move(trainedOn));
    return result;
}

ModelFileResult loadModelFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return failure(path, 0, std::strerror(errno));
    }
    std::string text;
    char chunk[1 << 14];
    std::size_t got = 0;
    // Reading stops soon after the bound is passed, so text holds at most one chunk more than it;
    // a chunk dropped here belongs to a file that is refused anyway.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 &&
           text.size() <= kMaxModelFileBytes) {
        text.append(chunk, got);
    }
    // errno is saved before fclose, which may change it.
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (readError != 0) {
        return failure(path, 0, std::string("read error: ") + std::strerror(readError));
    }
    return parseModelFile(text, path);  // which refuses a text over the bound
}

// Everything before the header is a '#' line, so parseModelFile reads the result back; it skips
// the fingerprint without comparing it.
std::string modelFileText(const Model& model, const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) {
        text += comment.empty() ? "#\n"
                                : "# " + commentText(comment.substr(0, kMaxCommentBytes)) + "\n";
    }
    const std::vector<std::string>& names = model.trainedOn();
    for (std::size_t i = 0; i < names.size() && i < kMaxTrainedOnLines; ++i) {
        text += std::string(kTrainedOn) + commentText(names[i].substr(0, kMaxCommentBytes)) + "\n";
    }
    // With 150 names, 100 are listed and this line says 50 more. It lacks the "trained on" prefix,
    // so a reload yields 100 names.
    if (names.size() > kMaxTrainedOnLines) {
        text += "# and " + std::to_string(names.size() - kMaxTrainedOnLines) + " more lists\n";
    }
    text += "# fingerprint: " + fingerprintText(model.fingerprint()) + "\n";
    text += kHeader;
    text += '\n';
    for (const auto& row : model.table()) {
        for (unsigned j = 0; j < kSymbolCount; ++j) {
            // The space goes before each entry but the first, since parseRow refuses one at the
            // end of a row.
            text += j == 0 ? "" : " ";
            // The reverse of parseEntry: a space of weight 88 is written _:88.
            text += row[j].symbol == ' ' ? kSpaceStandIn : static_cast<char>(row[j].symbol);
            text += ':';
            text += std::to_string(row[j].weight);
        }
        text += '\n';
    }
    return text;
}

}  // namespace wordcode
