// The AVX2 pieces that the lane decoder and the lane encoder share: taking
// each lane's entries of the row table, a slice in lanes, and the lane
// orders that pack or spread lanes by a mask. Included by x86-64 builds
// alone; the functions carry their own target attribute.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wordcode::lanes {

#define WORDCODE_AVX2 __attribute__((target("avx2,popcnt")))

// The twice-weight of a packed entry, in its low 16 bits.
inline constexpr std::uint32_t kWeightMask = 0xFFFF;
inline constexpr unsigned kCharacterShift = 16;
inline constexpr unsigned kNextRowShift = 24;
inline constexpr std::uint32_t kWholeRest = 0x80000000;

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

// Stores the lanes of mask packed to the front at to; returns how many.
WORDCODE_AVX2 inline unsigned storePacked8(std::uint32_t* to, __m256i values, unsigned mask) {
    const __m256i order = load8(kLaneOrders.compress[mask]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(values, order));
    return static_cast<unsigned>(__builtin_popcount(mask));
}

// The lanes of mask take the next values from from, in order; the others keep theirs.
WORDCODE_AVX2 inline __m256i takeInto8(__m256i values, const std::uint32_t* from, unsigned mask,
                                       __m256i chosen) {
    const __m256i fresh = _mm256_permutevar8x32_epi32(load8(from), load8(kLaneOrders.expand[mask]));
    return _mm256_blendv_epi8(values, fresh, chosen);
}

// Each lane's entry and the one after it, as two vectors, by a 64-bit load
// a lane (a gather instruction is microcoded on some processors with AVX2
// and takes about twice as long there): lanes 0, 1 and 4, 5 go to one vector, 2, 3 and 6, 7 to the
// other, so that taking the even and odd words of each 128-bit half sorts them.
WORDCODE_AVX2 inline void packedPairs8(const std::uint32_t* packed, __m256i index, __m256i& entries,
                                       __m256i& nextEntries) {
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    const std::uint64_t at[4] = {
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)),
        static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)),
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)),
        static_cast<std::uint64_t>(_mm_extract_epi64(high, 1)),
    };
    __m128i quarters[4];
    for (std::size_t q = 0; q < 4; ++q) {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::memcpy(&first, packed + (at[q] & 0xFFFFFFFF), sizeof first);
        std::memcpy(&second, packed + (at[q] >> 32), sizeof second);
        quarters[q] = _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(first)),
                                       static_cast<long long>(second), 1);
    }
    const __m256 front = _mm256_castsi256_ps(
        _mm256_inserti128_si256(_mm256_castsi128_si256(quarters[0]), quarters[2], 1));
    const __m256 back = _mm256_castsi256_ps(
        _mm256_inserti128_si256(_mm256_castsi128_si256(quarters[1]), quarters[3], 1));
    entries = _mm256_castps_si256(_mm256_shuffle_ps(front, back, 0x88));
    nextEntries = _mm256_castps_si256(_mm256_shuffle_ps(front, back, 0xDD));
}

// Each lane's entry and the three after it, as four vectors, by a 128-bit
// load a lane and a 4 x 4 transposition in each 128-bit half: lanes 0 to 3
// fill the low halves, 4 to 7 the high ones.
WORDCODE_AVX2 inline void packedQuads8(const std::uint32_t* packed, __m256i index,
                                       __m256i (&entries)[4]) {
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    const std::uint64_t at[4] = {
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)),
        static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)),
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)),
        static_cast<std::uint64_t>(_mm_extract_epi64(high, 1)),
    };
    const auto quad = [packed](std::uint64_t place) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + place));
    };
    __m256i rows[4];
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const std::uint64_t lowPlace = (at[lane / 2] >> (lane % 2 * 32)) & 0xFFFFFFFF;
        const std::uint64_t highPlace = (at[2 + lane / 2] >> (lane % 2 * 32)) & 0xFFFFFFFF;
        rows[lane] =
            _mm256_inserti128_si256(_mm256_castsi128_si256(quad(lowPlace)), quad(highPlace), 1);
    }
    const __m256i front01 = _mm256_unpacklo_epi32(rows[0], rows[1]);
    const __m256i back01 = _mm256_unpackhi_epi32(rows[0], rows[1]);
    const __m256i front23 = _mm256_unpacklo_epi32(rows[2], rows[3]);
    const __m256i back23 = _mm256_unpackhi_epi32(rows[2], rows[3]);
    entries[0] = _mm256_unpacklo_epi64(front01, front23);
    entries[1] = _mm256_unpackhi_epi64(front01, front23);
    entries[2] = _mm256_unpacklo_epi64(back01, back23);
    entries[3] = _mm256_unpackhi_epi64(back01, back23);
}

// The slice of width R by a packed entry: floor(R w / 2^15) =
// (R >> 16) 2w + ((R & 0xFFFF) 2w >> 16), at least 1 while R is 2 or more;
// entry 41 takes all of R.
WORDCODE_AVX2 inline __m256i sliceOf8(__m256i width, __m256i packed) {
    const __m256i twiceWeight = _mm256_and_si256(packed, _mm256_set1_epi32(kWeightMask));
    const __m256i low = _mm256_mulhi_epu16(width, twiceWeight);
    const __m256i high = _mm256_mullo_epi32(_mm256_srli_epi32(width, 16), twiceWeight);
    const __m256i slice = _mm256_max_epu32(_mm256_add_epi32(high, low), _mm256_set1_epi32(1));
    return _mm256_castps_si256(_mm256_blendv_ps(
        _mm256_castsi256_ps(slice), _mm256_castsi256_ps(width), _mm256_castsi256_ps(packed)));
}

}  // namespace wordcode::lanes
