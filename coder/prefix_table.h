// The prefix table: the first symbols of a decoding walk depend on the
// code's high bits alone, so for each block of 2^16 codes (a code's top 16
// bits) the table holds the deepest interval, of at most kPrefixSymbols
// symbols, that holds the whole block: one load takes a walk past them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "word_coder.h"

namespace wordcode {

inline constexpr unsigned kPrefixBlockShift = 16;
inline constexpr std::size_t kPrefixBlocks = std::size_t{1} << (32 - kPrefixBlockShift);
inline constexpr unsigned kPrefixSymbols = 6;

struct PrefixEntry {
    std::uint32_t base;         // the interval holds the codes base to base + width - 1
    std::uint32_t width;        // 0 with no symbols: the whole code space
    std::uint8_t row;           // the row of the next symbol: its index
    std::uint8_t symbols;       // 0 (the block straddles two first symbols) to kPrefixSymbols
    char text[kPrefixSymbols];  // their characters, the last one repeated past them
};
static_assert(sizeof(PrefixEntry) == 16);

// Fills entries[0] to entries[kPrefixBlocks - 1] by the slice rule over
// table, which must hold the model's invariants.
void buildPrefixTable(const ContextTable& table, PrefixEntry* entries);

}  // namespace wordcode
