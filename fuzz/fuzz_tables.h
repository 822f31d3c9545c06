// The tables the fast-path fuzzers choose from: the built-in one, and the
// highest weights the invariants allow, which end walks after one or two
// symbols.
#pragma once

#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "model_check.h"
#include "word_coder.h"

namespace wordcode::fuzz {

inline constexpr unsigned kTableChoices = 3;

struct Table {
    ContextTable entries;
};

// Entries 1 to 39 of rows firstRow to 41 at the highest weight; from row 1 on
// the table keeps the fixed layout, from row 0 only the invariants.
inline Table highestWeightsTable(unsigned firstRow) {
    Table table{};
    std::memcpy(table.entries, kContextModel, sizeof table.entries);
    for (unsigned row = firstRow; row < kSymbolCount; ++row) {
        for (unsigned entry = 1; entry < 40; ++entry) {
            table.entries[row][entry].weight = kMaxWeight;
        }
    }
    require(!checkInvariants(table.entries));
    require(!checkLayout(table.entries) == (firstRow > 0));
    return table;
}

// Table choice % kTableChoices: the built-in, the highest weights from row
// 1, the highest weights in every row.
inline const ContextTable& tableFor(std::uint8_t choice) {
    static const Table rowsOneOn = highestWeightsTable(1);
    static const Table rowZeroToo = highestWeightsTable(0);
    static const ContextTable* const tables[kTableChoices] = {&kContextModel, &rowsOneOn.entries,
                                                              &rowZeroToo.entries};
    return *tables[choice % kTableChoices];
}

}  // namespace wordcode::fuzz
