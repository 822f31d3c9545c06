/*
 * Turns a bit count into its histogram bucket.
 */
#include "bits_histogram.h"

#include <cmath>

namespace wordcode {

std::size_t histogramBucketOf(double bits) {
    if (bits <= 0) {
        return 0;
    }
    // Rounding up before subtracting 1 puts 32.0 in bucket 7 and 32.1 in bucket 8.
    const auto bucket = static_cast<std::size_t>(std::ceil(bits / kHistogramBucketBits)) - 1;
    return bucket < kHistogramBuckets ? bucket : kHistogramBuckets;
}

}  // namespace wordcode
