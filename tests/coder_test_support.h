// What the tests that hold a fast path to the definition share: tables that
// hold the model's invariants (the built-in one, the no-data table, the
// highest weights the invariants allow, which end walks after one or two
// symbols, and pseudo-random ones), the codes at the edges of the intervals
// of the first two symbols, and words and codes shown in failure messages.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model_check.h"
#include "model_fit.h"
#include "slice_rule.h"
#include "word_coder.h"

namespace wordcode {

// A table by value, so that a test case can hold it.
struct Table {
    ContextTable entries;
};

inline Table builtInTable() {
    Table table{};
    std::memcpy(table.entries, kContextModel, sizeof table.entries);
    return table;
}

inline Table noDataTable() {
    Table table{};
    tools::fillNoDataTable(table.entries);
    return table;
}

// Entries 1 to 39 of rows firstRow to 41 at the highest weight the
// invariants allow. From row 1 on these are the weights a loaded table may
// change: right after a first symbol the symbols at the end of its row get a
// width of 0 or 1. Row 0 too leaves the fixed layout but not the invariants,
// and then the first symbol alone can end a walk.
inline Table highestWeightsTable(unsigned firstRow) {
    Table table = builtInTable();
    for (unsigned row = firstRow; row < kSymbolCount; ++row) {
        for (unsigned entry = 1; entry < 40; ++entry) {
            table.entries[row][entry].weight = kMaxWeight;
        }
    }
    return table;
}

// Entries 1 to 39 of a row from a profile in which each entry is less likely
// than the one before by a random factor: steep in some rows, nearly flat in
// others. Entries 40 and 41 share what is left evenly, as entry 40's weight
// of one half makes them.
inline void drawRow(ModelEntry (&row)[kSymbolCount], std::mt19937& random) {
    const double steepest = std::uniform_real_distribution<double>(0.02, 2.5)(random);
    std::uniform_real_distribution<double> fall(0.01, steepest);
    double likelihood[kSymbolCount] = {};
    likelihood[1] = 1.0;
    for (unsigned entry = 2; entry < kTestedEntries; ++entry) {
        likelihood[entry] = likelihood[entry - 1] * std::exp(-fall(random));
    }
    likelihood[kTestedEntries] = likelihood[kTestedEntries - 1];
    double rest = 0;
    for (unsigned entry = 1; entry < kSymbolCount; ++entry) {
        rest += likelihood[entry];
    }
    for (unsigned entry = 1; entry < 40; ++entry) {
        const double weight = std::round(kWeightOne * likelihood[entry] / rest);
        row[entry].weight =
            static_cast<std::uint16_t>(std::clamp(weight, double{kMinWeight}, double{kMaxWeight}));
        rest -= likelihood[entry];
    }
}

// The built-in table with rows 1 to 41 drawn afresh; a row whose rounded or
// bounded weights break the order is drawn again.
inline Table randomTable(unsigned seed) {
    Table table = builtInTable();
    std::mt19937 random(seed);
    for (unsigned row = 1; row < kSymbolCount; ++row) {
        drawRow(table.entries[row], random);
    }
    auto fault = checkInvariants(table.entries);
    for (unsigned draws = 0; fault && fault->row > 0 && draws < 1000; ++draws) {
        drawRow(table.entries[fault->row], random);
        fault = checkInvariants(table.entries);
    }
    return table;  // a table still at fault fails TableIsWhatItsCaseSays
}

struct TableCase {
    std::string name;
    Table table;
    bool laidOut;           // holds the fixed layout too
    unsigned shortestWalk;  // the fewest symbols a walk takes, where the case is about it; or 0
};

// Failure messages name the case, not its bytes.
inline void PrintTo(const TableCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

inline std::vector<TableCase> tableCases() {
    std::vector<TableCase> cases = {
        {"BuiltIn", builtInTable(), true, 0},
        {"NoData", noDataTable(), true, 0},
        {"HighestWeights", highestWeightsTable(1), true, 2},
        {"HighestWeightsInRowZeroToo", highestWeightsTable(0), false, 1},
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        cases.push_back({"Random" + std::to_string(seed), randomTable(seed), true, 0});
    }
    return cases;
}

// Bytes outside plain ASCII as \xNN, so that a failure message shows the word.
inline std::string shown(const std::string& word) {
    std::string text;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
            text += escape;
        }
    }
    return '"' + text + '"';
}

inline std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

struct Interval {
    std::uint64_t start;
    std::uint64_t width;
};

// The intervals a row's entries get of the one given, by the slice rule.
inline std::vector<Interval> slicesOf(const ModelEntry (&row)[kSymbolCount], Interval whole) {
    std::vector<Interval> slices;
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const bool rest = entry == kTestedEntries || whole.width == 0;
        const std::uint64_t slice = rest ? whole.width : sliceOf(whole.width, row[entry].weight);
        slices.push_back(Interval{whole.start, slice});
        whole.start += slice;
        whole.width -= slice;
    }
    return slices;
}

// The first codes of the intervals of every first symbol and every pair of
// first two symbols, and the codes on either side.
inline std::vector<std::uint32_t> codesAtFirstAndPairEdges(const WordCoder& coder,
                                                           const ContextTable& table) {
    std::vector<std::uint32_t> codes;
    const auto addEdge = [&codes](std::uint64_t start) {
        for (const std::uint64_t code : {start - 1, start, start + 1}) {
            codes.push_back(static_cast<std::uint32_t>(code));  // 2^32 wraps to 0
        }
    };
    const std::vector<Interval> firsts = slicesOf(table[0], Interval{0, kFullWidth});
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        addEdge(firsts[entry].start);
        const unsigned row = coder.symbolIndexOf(table[0][entry].symbol);
        for (const Interval& pair : slicesOf(table[row], firsts[entry])) {
            addEdge(pair.start);
        }
    }
    return codes;
}

// How generatedWords edits and extends: the word before is cut short one
// time in truncateOneIn, extended by up to maxExtra - 1 bytes, or, one time
// in longOneIn (never when 0), by 300.
struct WordShape {
    unsigned truncateOneIn;
    unsigned maxExtra;
    unsigned longOneIn;
};

// Often an edit of the word before, so that walks share prefixes of every
// length and repeat; mostly letters, but any byte but NUL.
inline std::vector<std::string> generatedWords(unsigned seed, std::size_t count,
                                               const WordShape& shape) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    std::string previous;
    for (std::size_t n = 0; n < count; ++n) {
        std::string word = random() % 2 == 0 ? previous : std::string();
        if (!word.empty() && random() % shape.truncateOneIn == 0) {
            word.resize(random() % word.size());
        }
        const bool isLong = shape.longOneIn != 0 && random() % shape.longOneIn == 0;
        const unsigned extra = isLong ? 300 : static_cast<unsigned>(random() % shape.maxExtra);
        for (unsigned i = 0; i < extra; ++i) {
            const unsigned roll = static_cast<unsigned>(random() % 10);
            word += roll < 7 ? static_cast<char>('a' + random() % 26)
                             : static_cast<char>(1 + random() % 255);
        }
        words.push_back(word);
        previous = word;
    }
    return words;
}

// Words of the likeliest symbols, whose walks run longest: each symbol one
// of the first two entries of the row of the one before. Then each word
// again with a change at a place past the tenth symbol, which a sort key no
// longer holds, and with bytes that code as the padding spaces.
inline std::vector<std::string> longWalkWords(const WordCoder& coder, const ContextTable& table,
                                              unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (unsigned n = 0; n < 200; ++n) {
        std::string word;
        unsigned row = 0;
        for (unsigned i = 0; i < 40; ++i) {
            const unsigned char symbol = table[row][random() % 2].symbol;
            word += static_cast<char>(symbol);
            row = coder.symbolIndexOf(symbol);
        }
        words.push_back(word);
        std::string changed = word;
        changed[10 + random() % 30] = static_cast<char>('a' + random() % 26);
        words.push_back(changed);
        words.push_back(word + " \x80 ");
        words.push_back(word.substr(0, 10 + random() % 30));
        words.push_back(word);
    }
    return words;
}

}  // namespace wordcode
