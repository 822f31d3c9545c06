// The alphabet and the context table's types: all that a generated table
// needs, so that a table header includes this alone. A build in the tree
// reaches this file both from coder/ and from its staged copy at the
// installed path <wordcode/context_table.h>; a guard macro, which the two
// copies share, keeps it to one definition where #pragma once would see two
// files.
#ifndef WORDCODE_CONTEXT_TABLE_H
#define WORDCODE_CONTEXT_TABLE_H

#include <cstdint>

namespace wordcode {

// The alphabet, in symbol-index order: the space is index 0, "!" 1 ... "@" 5,
// "0" to "9" are 6 to 15, "a" to "z" are 16 to 41.
inline constexpr char kPunctSymbols[] = " !#$&@";
inline constexpr char kDigitSymbols[] = "0123456789";
inline constexpr char kLetterSymbols[] = "abcdefghijklmnopqrstuvwxyz";

inline constexpr unsigned kPunctCount = sizeof(kPunctSymbols) - 1;
inline constexpr unsigned kDigitCount = sizeof(kDigitSymbols) - 1;
inline constexpr unsigned kLetterCount = sizeof(kLetterSymbols) - 1;
inline constexpr unsigned kSymbolCount = kPunctCount + kDigitCount + kLetterCount;
static_assert(kSymbolCount == 42);

// Entries 0 to 40 of a row get a slice by weight; entry 41 takes the rest.
inline constexpr unsigned kTestedEntries = 41;
// A weight is a probability in units of 1/32768; shifting it left by 17
// turns it into units of 2^-32, so one 64-bit product gives the slice.
inline constexpr unsigned kWeightShift = 17;
inline constexpr std::uint32_t kWeightOne = 32768;
inline constexpr std::uint64_t kFullWidth = std::uint64_t{1} << 32;

// Packed so that the table is 42 * 42 * 3 bytes with no padding.
#pragma pack(push, 1)
struct ModelEntry {
    std::uint8_t symbol;   // the symbol's character, not its index
    std::uint16_t weight;  // P(symbol | none of the entries before it), in 1/32768
};
#pragma pack(pop)
static_assert(sizeof(ModelEntry) == 3, "ModelEntry must be packed to 3 bytes");

// Row r serves the symbol that follows the symbol of index r; row 0 (the
// space) also serves the first symbol of every word.
using ContextTable = ModelEntry[kSymbolCount][kSymbolCount];

}  // namespace wordcode

#endif  // WORDCODE_CONTEXT_TABLE_H
