// The histogram of bits per word that wordcode stats prints and the
// playground draws: 4-bit buckets from 0 to 64 bits and one for the rest.
#pragma once

#include <cstddef>

namespace wordcode {

inline constexpr std::size_t kHistogramBucketBits = 4;
// Buckets 0 to kHistogramBuckets - 1 cover 0 to 64 bits; bucket
// kHistogramBuckets holds every word above that.
inline constexpr std::size_t kHistogramBuckets = 16;
// The bucket that ends at 32 bits, where the 32-bit mark is drawn.
inline constexpr std::size_t kHistogramMarkBucket = 32 / kHistogramBucketBits - 1;

// Each bucket holds the words above its lower bound up to and including its
// upper one, so that a word of exactly 32 bits, which fits, lies left of
// the 32-bit mark. The first bucket takes 0 as well.
std::size_t histogramBucketOf(double bits);

}  // namespace wordcode
