// Encoding in vector lanes: the first two symbols' interval is looked up,
// and the rest of each word's walk runs in one lane, which holds the word's
// next symbols and takes one entry of its own row a step until it meets the
// entry of the symbol it wants, whatever the other lanes do. A lane whose
// walk ends takes the next word. Built with function target attributes on
// x86-64 alone, as the lane decoder is, over the same row table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fast_coder.h"
#include "lane_decoder.h"

namespace wordcode {

// codes[i] = the code of the NUL-terminated words[i], as
// WordCoder::encodeWalk gives it over the table both tables were built
// from; false, having written nothing, in a build with no such path (off
// x86-64). The caller makes sure that the processor runs AVX2.
bool encodeInLanesAvx2(const LaneTables& lanes, const FastTables& fast, const char* const* words,
                       std::size_t count, std::uint32_t* codes);

}  // namespace wordcode
