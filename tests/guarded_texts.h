// Decoded texts as the batch coder lays them out, item i at i * capacity,
// with guard bytes on either side, for comparing every byte a decode writes
// (and the bytes it must leave) with what the definition writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coder_test_support.h"
#include "word_coder.h"

namespace wordcode {

inline constexpr unsigned kGuardBytes = 32;
inline constexpr char kUnwritten = 0x5A;

// The definition's texts of codes into capacity, within their guards.
inline std::vector<char> definitionTexts(const ContextTable& table, const std::uint32_t* codes,
                                         std::size_t count, unsigned capacity) {
    const WordCoder coder;
    std::vector<char> texts(kGuardBytes + count * capacity + kGuardBytes, kUnwritten);
    for (std::size_t i = 0; i < count; ++i) {
        coder.decode(codes[i], texts.data() + kGuardBytes + i * capacity, capacity, table);
    }
    return texts;
}

// got against expected, both as definitionTexts lays them out; a failure
// names a written guard byte, or the first item that differs.
inline ::testing::AssertionResult sameGuardedTexts(const std::vector<char>& got,
                                                   const std::vector<char>& expected,
                                                   const std::uint32_t* codes, std::size_t count,
                                                   unsigned capacity) {
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto differ = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin());
    if (differ < kGuardBytes || differ >= kGuardBytes + count * capacity) {
        return ::testing::AssertionFailure()
               << "a guard byte written, " << differ << " of " << got.size() << " bytes, batch of "
               << count << " into " << capacity;
    }
    const std::size_t item = (differ - kGuardBytes) / capacity;
    const char* slot = got.data() + kGuardBytes + item * capacity;
    const char* wanted = expected.data() + kGuardBytes + item * capacity;
    return ::testing::AssertionFailure()
           << "item " << item << " of " << count << ", " << hex(codes[item]) << " into " << capacity
           << ": " << shown(std::string(slot, capacity))
           << "; the definition: " << shown(std::string(wanted, capacity));
}

}  // namespace wordcode
