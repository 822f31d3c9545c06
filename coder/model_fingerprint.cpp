#include "word_coder.h"

namespace wordcode {

namespace {

// FNV-1a, 32 bits.
constexpr std::uint32_t kOffsetBasis = 2166136261U;
constexpr std::uint32_t kPrime = 16777619U;

constexpr std::uint32_t mixByte(std::uint32_t hash, std::uint32_t byte) {
    return static_cast<std::uint32_t>((hash ^ byte) * kPrime);
}

}  // namespace

// Each entry is hashed as its symbol, then its weight's low and high byte,
// never as the struct's memory: the value is the same whatever the byte order.
std::uint32_t modelFingerprint(const ContextTable& table) {
    std::uint32_t hash = kOffsetBasis;
    for (const auto& row : table) {
        for (const ModelEntry& entry : row) {
            const std::uint32_t weight = entry.weight;
            hash = mixByte(hash, entry.symbol);
            hash = mixByte(hash, weight & 0xFFU);
            hash = mixByte(hash, weight >> 8U);
        }
    }
    return hash;
}

}  // namespace wordcode
