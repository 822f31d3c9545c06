// The AVX2 pieces that the lane decoder and the lane encoder share: taking
// each lane's entries of the row table, what a slice leaves in lanes, and
// the lane orders that pack or spread lanes by a mask. Included by x86-64
// builds alone; each function carries its own target attribute.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "lane_decoder.h"

namespace wordcode::lanes {

#define WORDCODE_AVX2 __attribute__((target("avx2,popcnt")))

// Lanes take their work from a ring of starts made well ahead, field by
// field, so that a vector load takes the next ones into the lanes that
// ended: the scalar stores that made them are long done by then. The first
// kRingSpill entries are kept again past the end, so that a load may cross it.
inline constexpr std::size_t kRingEntries = 256;
inline constexpr std::size_t kRingSpill = 16;
inline constexpr std::size_t kRingLow = 96;    // fewer starts ready than this: make more
inline constexpr std::size_t kRingFull = 224;  // then made up to this

// Writes a start's fields into place at of the ring's row for each field,
// and again past the rows' end where a load may cross it.
template <std::size_t kFields>
inline void writeStart(std::uint32_t (&ring)[kFields][kRingEntries + kRingSpill], std::size_t at,
                       const std::uint32_t (&fields)[kFields]) {
    for (std::size_t field = 0; field < kFields; ++field) {
        ring[field][at] = fields[field];
        if (at < kRingSpill) {
            ring[field][kRingEntries + at] = fields[field];
        }
    }
}

// The counters a step moves, kept apart from the run so that they stay in
// registers through the steps.
struct Cursor {
    std::size_t logged;
    std::size_t taken;
    std::size_t ended;
};

// The log of what the lanes found in one run: flushed before it can overflow.
inline constexpr std::size_t kLogEntries = 4096;
inline constexpr std::size_t kLogRoom = 256;  // more than one step of every lane can add

// For each 8-bit mask, where each lane's entry comes from: packing the lanes
// it names to the front (compress), or spreading the first entries to the
// lanes it names (expand).
struct LaneOrders {
    std::uint32_t compress[256][8];
    std::uint32_t expand[256][8];
};

constexpr LaneOrders makeLaneOrders() {
    LaneOrders orders{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned rank = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1U) != 0) {
                orders.compress[mask][rank] = lane;
                orders.expand[mask][lane] = rank;
                ++rank;
            }
        }
    }
    return orders;
}

alignas(32) inline constexpr LaneOrders kLaneOrders = makeLaneOrders();

WORDCODE_AVX2 inline __m256i load8(const std::uint32_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// b where mask's sign bit is set, else a: the float blend reads a lane's
// sign bit alone (a compare's mask, or bit 31 of a packed entry), where the
// byte blend reads every byte's.
WORDCODE_AVX2 inline __m256i select8(__m256i a, __m256i b, __m256i mask) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b),
                                                _mm256_castsi256_ps(mask)));
}

// Stores the lanes that mask names, packed to the front, at to (room for 8);
// returns how many.
WORDCODE_AVX2 inline unsigned storePacked8(std::uint32_t* to, __m256i values, unsigned mask) {
    const __m256i order = load8(kLaneOrders.compress[mask]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(values, order));
    return static_cast<unsigned>(__builtin_popcount(mask));
}

// The lanes that mask names (chosen: the same as a vector mask) take the
// next values from from, in order; the others keep theirs.
WORDCODE_AVX2 inline __m256i takeInto8(__m256i values, const std::uint32_t* from, unsigned mask,
                                       __m256i chosen) {
    const __m256i fresh = _mm256_permutevar8x32_epi32(load8(from), load8(kLaneOrders.expand[mask]));
    return select8(values, fresh, chosen);
}

// Each lane's entry and the three after it, as four vectors (entries[k]
// holds each lane's entry k), by a 128-bit load a lane (a gather instruction
// is microcoded on some processors with AVX2 and takes about twice as long
// there): lanes j and j + 4 share a vector, and a 4 by 4 transpose of each
// 128-bit half sorts them.
WORDCODE_AVX2 inline void packedQuads8(const std::uint32_t* packed, __m256i index,
                                       __m256i (&entries)[4]) {
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    __m256i quads[4];
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + at[lane]));
        const __m128i high =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + at[lane + 4]));
        quads[lane] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    const __m256i low01 = _mm256_unpacklo_epi32(quads[0], quads[1]);
    const __m256i high01 = _mm256_unpackhi_epi32(quads[0], quads[1]);
    const __m256i low23 = _mm256_unpacklo_epi32(quads[2], quads[3]);
    const __m256i high23 = _mm256_unpackhi_epi32(quads[2], quads[3]);
    entries[0] = _mm256_unpacklo_epi64(low01, low23);
    entries[1] = _mm256_unpackhi_epi64(low01, low23);
    entries[2] = _mm256_unpacklo_epi64(high01, high23);
    entries[3] = _mm256_unpackhi_epi64(high01, high23);
}

// What is left of width R past a packed entry's slice floor(R w / 2^15) =
// (R >> 16) 2w + ((R & 0xFFFF) 2w >> 16), the slice at least 1 while R is 2
// or more. With 2w in both 16-bit halves of a lane, mulhi_epu16 gives the
// second term in the low half and the first's high 16 bits in the high
// half, mullo_epi16 the first's low 16 bits in its high half: short
// multiplies, of less latency than one of 32 bits after a shift. Entry 41,
// which takes all of R, is left to the caller.
WORDCODE_AVX2 inline __m256i restPast8(__m256i width, __m256i packed) {
    const __m256i twiceWeights = _mm256_shuffle_epi8(
        packed, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4,
                                 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
    const __m256i high = _mm256_mulhi_epu16(width, twiceWeights);
    const __m256i low = _mm256_srli_epi32(_mm256_mullo_epi16(width, twiceWeights), 16);
    const __m256i slice = _mm256_max_epu32(_mm256_add_epi32(high, low), _mm256_set1_epi32(1));
    return _mm256_sub_epi32(width, slice);
}

}  // namespace wordcode::lanes
