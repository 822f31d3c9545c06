// The slice rule: how much of the current interval one model entry gets.
// The encoder, the decoder and every fast path take their slices from here.
#pragma once

#include <cstdint>

#include "context_table.h"

namespace wordcode {

// The slice rule, shared by the encoder and the decoder. width is 1 to 2^32,
// weight below 32768.
constexpr std::uint64_t sliceOf(std::uint64_t width, std::uint16_t weight) {
    // weight < 2^15, so weight << 17 < 2^32; width <= 2^32, so the product fits in 64 bits
    // and its upper half is exactly floor(width * weight / 32768).
    const std::uint32_t scaled = static_cast<std::uint32_t>(weight) << kWeightShift;
    std::uint64_t slice = (width * scaled) >> 32;
    if (slice == 0) {
        slice = 1;
    }
    if (slice == width) {
        slice = width - 1;  // at width 1 this makes every slice 0
    }
    return slice;
}

}  // namespace wordcode
