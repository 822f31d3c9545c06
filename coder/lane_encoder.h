// Encoding in vector lanes: the first three symbols' interval is looked up,
// and the rest of each word's walk runs in one lane, which holds the word's
// next symbols and takes four entries of its own row a step until it meets
// the entry of the symbol it wants, whatever the other lanes do. A lane whose
// walk ends takes the next word. Built with function target attributes on
// x86-64 alone, as the lane decoder is, over the same row table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fast_coder.h"
#include "lane_decoder.h"

namespace wordcode {

// The interval after a word's first three symbols; for a walk that ends
// before them, the interval where it ends, of width 0 or 1.
struct TripleEntry {
    std::uint32_t base;
    std::uint32_t width;
};
inline constexpr std::size_t kTriples = std::size_t{kSymbolCount} * kSymbolCount * kSymbolCount;

// Fills triples[(first * 42 + second) * 42 + third] by the slice rule over
// table, from fast, built from the same table.
void buildTripleTable(const ContextTable& table, const FastTables& fast, TripleEntry* triples);

// codes[i] = the code of the NUL-terminated words[i], as
// WordCoder::encodeWalk gives it over the table both tables were built
// from; false, having written nothing, in a build with no such path (off
// x86-64). The caller makes sure that the processor runs AVX2.
bool encodeInLanesAvx2(const LaneTables& lanes, const TripleEntry* triples, const FastTables& fast,
                       const char* const* words, std::size_t count, std::uint32_t* codes);

}  // namespace wordcode
