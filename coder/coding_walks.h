// The walks of the slice rule that define the code, constexpr, so that the
// coder's own operations and codes computed at compile time (codeOf) are
// one and the same walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "normalization.h"
#include "slice_rule.h"
#include "word_coder.h"

namespace wordcode {

// The encoding walk over word's bytes up to length or its first NUL,
// whichever comes first; past them spaces pad the interval. Bytes past the
// point where the interval runs out are never read. The first stepCapacity
// symbols are recorded in steps when it is given. alphabet is a coder's
// byte tables, which are always kAlphabetTables.
constexpr EncodeWalk encodeWalkOf(const ContextTable& table, const char* word, std::size_t length,
                                  WalkStep* steps = nullptr, unsigned stepCapacity = 0,
                                  const AlphabetTables& alphabet = kAlphabetTables) {
    std::uint64_t width = kFullWidth;
    std::uint32_t low = 0;  // low + width <= 2^32 throughout, so low never wraps
    unsigned char previous = ' ';
    std::size_t read = 0;
    std::uint32_t symbols = 0;
    do {
        unsigned char current = ' ';  // past the word's end, spaces pad the interval
        if (read < length && word[read] != '\0') {
            current = static_cast<unsigned char>(word[read]);
            ++read;
        }
        current = normalizedByte(alphabet, current);
        const ModelEntry* row = table[alphabet.symbolIndex[previous]];
        unsigned entry = 0;
        for (; entry < kTestedEntries; ++entry) {
            const std::uint64_t slice = sliceOf(width, row[entry].weight);
            if (row[entry].symbol == current) {
                width = slice;
                break;
            }
            low += static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        // entry == kTestedEntries: the last entry keeps the width left over.
        if (steps != nullptr && symbols < stepCapacity) {
            steps[symbols] = WalkStep{current, static_cast<unsigned char>(entry), width};
        }
        previous = current;
        ++symbols;
    } while (width > 1);
    return EncodeWalk{low, width, symbols};
}

// The decoding walk: writes at most capacity - 1 symbol characters and a
// NUL to out (nothing at all when capacity is 0 or 1).
constexpr DecodeWalk decodeWalkOf(const ContextTable& table, std::uint32_t code, char* out,
                                  unsigned capacity,
                                  const AlphabetTables& alphabet = kAlphabetTables) {
    std::uint64_t width = kFullWidth;
    std::uint32_t value = code;  // value < width throughout
    unsigned char previous = ' ';
    std::uint32_t count = 0;  // at most 2^32 - 1 symbols: each one shrinks the width
    unsigned char symbol = ' ';
    do {
        const ModelEntry* row = table[alphabet.symbolIndex[previous]];
        symbol = row[kTestedEntries].symbol;
        for (unsigned entry = 0; entry < kTestedEntries; ++entry) {
            const std::uint64_t slice = sliceOf(width, row[entry].weight);
            if (value < slice) {
                symbol = row[entry].symbol;
                width = slice;
                break;
            }
            value -= static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        // Written as count < capacity - 1 so that count + 1 cannot wrap.
        if (capacity > 1 && count < capacity - 1) {
            out[count] = static_cast<char>(symbol);
            out[count + 1] = '\0';
        }
        ++count;
        previous = symbol;
    } while (width > 1);
    return DecodeWalk{symbol, width, count};
}

}  // namespace wordcode
