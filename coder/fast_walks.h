// The row walks of the fast paths: one symbol's step through its row, by
// entry number (encoding) or by value (decoding). Shared by the fast and
// the batch coders, which must give the same slices.
#pragma once

#include <cstdint>

#include "word_coder.h"

namespace wordcode {

// The row walks take each slice as the plain product (width * scaled) >> 32
// while it is 1 or more: the weights of entries 0 to 40 lie below 32768 in
// any valid table (at most 27541, and 16384), so such a product lies below
// the width and the slice rule leaves it as it is. Once a product comes out
// 0, the walk goes on with the rule's first adjustment (0 becomes 1), which
// is the whole rule while the width is 2 or more; a width of 1 makes every
// later slice of entries 0 to 40 a 0. Entry 41's product is the whole width
// left, at least 1, and below 2^32 since entry 0 took at least 1 of it, so
// it cannot overflow. Each symbol's walk starts from a width of 2 or more:
// the walks loop while the width is above 1.

// A walk may also start at a later entry of a row, from what the entries
// before it left of the width: the slices it takes are the same.

// Walks a row from entry first up to target, adding the slices before it to
// low, and leaves width at the target's slice.
inline void walkToEntryFrom(const std::uint64_t* scaled, unsigned first, unsigned target,
                            std::uint64_t& width, std::uint32_t& low) {
    unsigned entry = first;
    for (; entry < target; ++entry) {
        const std::uint64_t slice = (width * scaled[entry]) >> 32;
        if (slice == 0) {
            break;
        }
        low += static_cast<std::uint32_t>(slice);
        width -= slice;
    }
    for (; entry < target && width > 1; ++entry) {
        std::uint64_t slice = (width * scaled[entry]) >> 32;
        slice += slice == 0 ? 1 : 0;
        low += static_cast<std::uint32_t>(slice);
        width -= slice;
    }
    if (width == 1) {
        width = target < kTestedEntries ? 0 : 1;  // entry 41 keeps the width of 1
        return;
    }
    const std::uint64_t slice = (width * scaled[target]) >> 32;
    width = slice != 0 ? slice : 1;
}

inline void walkToEntry(const std::uint64_t* scaled, unsigned target, std::uint64_t& width,
                        std::uint32_t& low) {
    walkToEntryFrom(scaled, 0, target, width, low);
}

// Walks a row from entry first until an entry's slice holds value, takes
// the slices before it off value and leaves width at that slice; returns
// the entry.
inline unsigned walkToValueFrom(const std::uint64_t* scaled, unsigned first, std::uint64_t& width,
                                std::uint32_t& value) {
    unsigned entry = first;
    for (;; ++entry) {
        const std::uint64_t slice = (width * scaled[entry]) >> 32;
        if (slice == 0) {
            break;
        }
        if (value < slice) {
            width = slice;
            return entry;
        }
        value -= static_cast<std::uint32_t>(slice);
        width -= slice;
    }
    for (; width > 1; ++entry) {
        std::uint64_t slice = (width * scaled[entry]) >> 32;
        slice += slice == 0 ? 1 : 0;
        if (value < slice) {
            width = slice;
            return entry;
        }
        value -= static_cast<std::uint32_t>(slice);
        width -= slice;
    }
    return kTestedEntries;  // value is 0 and entry 41 keeps the width of 1
}

inline unsigned walkToValue(const std::uint64_t* scaled, std::uint64_t& width,
                            std::uint32_t& value) {
    return walkToValueFrom(scaled, 0, width, value);
}

}  // namespace wordcode
