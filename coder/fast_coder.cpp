#include "fast_coder.h"

#include <cstring>

#include "normalization.h"
#include "slice_rule.h"

namespace wordcode {

namespace {

// The row walks take each slice as the plain product (width * scaled) >> 32
// while it is 1 or more: from a width of 2 up such a product lies below the
// width, so the slice rule leaves it as it is. Once a product comes out 0,
// the walk goes on with the rule's first adjustment (0 becomes 1), which is
// the whole rule while the width is 2 or more; a width of 1 makes every
// later slice of entries 0 to 40 a 0. Entry 41's product is the whole width
// left, at least 1 and below 2^32 there, so it cannot overflow. Each symbol's
// walk starts from a width of 2 or more.

// Walks a row up to target, adding the slices before it to low, and leaves
// width at the target's slice.
inline void walkToEntry(const std::uint64_t* scaled, unsigned target, std::uint64_t& width,
                        std::uint32_t& low) {
    unsigned entry = 0;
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

// Walks a row until an entry's slice holds value, takes the slices before
// it off value and leaves width at that slice; returns the entry.
inline unsigned walkToValue(const std::uint64_t* scaled, std::uint64_t& width,
                            std::uint32_t& value) {
    unsigned entry = 0;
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

}  // namespace

FastTables::FastTables(const WordCoder& coder, const ContextTable& table)
    : indexOf{},
      entryOf{},
      symbolOf{},
      characterOf{},
      scaled{},
      firstBase{},
      firstWidth{},
      pairBase{},
      pairWidth{},
      firstEnd{},
      pairEnd{} {
    for (unsigned byte = 0; byte < 256; ++byte) {
        indexOf[byte] =
            coder.symbolIndexOf(normalizedByte(coder, static_cast<unsigned char>(byte)));
    }
    for (unsigned row = 0; row < kSymbolCount; ++row) {
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            const unsigned symbol = coder.symbolIndexOf(table[row][entry].symbol);
            entryOf[row][symbol] = static_cast<unsigned char>(entry);
            symbolOf[row][entry] = static_cast<unsigned char>(symbol);
            characterOf[row][entry] = static_cast<char>(table[row][entry].symbol);
            scaled[row][entry] = entry < kTestedEntries
                                     ? std::uint64_t{table[row][entry].weight}
                                           << kWeightShift
                                     : kFullWidth;
        }
    }
    // The row walks of the first symbols, straight from the slice rule.
    std::uint64_t left = kFullWidth;
    std::uint64_t start = 0;
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const std::uint64_t slice =
            entry < kTestedEntries ? sliceOf(left, table[0][entry].weight) : left;
        const unsigned symbol = symbolOf[0][entry];
        firstBase[symbol] = static_cast<std::uint32_t>(start);
        firstWidth[symbol] = slice;
        start += slice;
        left -= slice;
        firstEnd[entry] = start;
    }
    for (unsigned first = 0; first < kSymbolCount; ++first) {
        left = firstWidth[first];
        start = firstBase[first];
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            const std::uint64_t slice =
                entry < kTestedEntries ? sliceOf(left, table[first][entry].weight) : left;
            const unsigned symbol = symbolOf[first][entry];
            pairBase[first][symbol] = static_cast<std::uint32_t>(start);
            pairWidth[first][symbol] = slice;
            start += slice;
            left -= slice;
            pairEnd[first][entry] = start;
        }
    }
}

FastEncoder::FastEncoder(const WordCoder& coder, const ContextTable& table)
    : tables_(coder, table), symbols_{}, after_{} {
    after_[0] = State{kFullWidth, 0};
}

std::uint32_t FastEncoder::encode(const char* word) {
    const auto* read = reinterpret_cast<const unsigned char*>(word);
    // Symbols that repeat the last walk's reuse its states; past the word's
    // end the symbol is the space and the read position stays.
    unsigned k = 0;
    for (; k < depth_; ++k) {
        if (tables_.indexOf[*read] != symbols_[k]) {
            break;
        }
        read += *read != 0 ? 1 : 0;
    }
    if (k == depth_ && depth_ > 0) {
        return after_[depth_].low;  // the same walk to its very end
    }
    if (k < 2) {
        // Never the end of a walk: two symbols leave at least 2^32 * (2/32768)^2 = 16.
        const unsigned first = k == 0 ? tables_.indexOf[*read] : symbols_[0];
        read += k == 0 && *read != 0 ? 1 : 0;
        const unsigned second = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        symbols_[0] = static_cast<unsigned char>(first);
        symbols_[1] = static_cast<unsigned char>(second);
        after_[1] = State{tables_.firstWidth[first], tables_.firstBase[first]};
        after_[2] = State{tables_.pairWidth[first][second], tables_.pairBase[first][second]};
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    std::uint32_t low = after_[k].low;
    unsigned previous = symbols_[k - 1];  // k is 2 or more here
    do {
        const unsigned current = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        walkToEntry(tables_.scaled[previous], tables_.entryOf[previous][current], width, low);
        symbols_[k] = static_cast<unsigned char>(current);
        ++k;
        after_[k] = State{width, low};
        previous = current;
    } while (width > 1 && k < kMaxWalkSymbols);
    depth_ = k;
    return low;
}

FastDecoder::FastDecoder(const WordCoder& coder, const ContextTable& table)
    : tables_(coder, table), pairOfBlock_{}, text_{}, symbols_{}, after_{} {
    after_[0] = State{kFullWidth, 0};
    // The blocks in order, with the first and second symbols' entries
    // moving along the intervals' ends, straight from the slice rule's tables.
    constexpr std::uint64_t kBlock = std::uint64_t{1} << kBlockShift;
    unsigned firstEntry = 0;
    unsigned secondEntry = 0;
    for (std::uint64_t block = 0; block < (kFullWidth >> kBlockShift); ++block) {
        const std::uint64_t blockStart = block * kBlock;
        while (blockStart >= tables_.firstEnd[firstEntry]) {
            ++firstEntry;
            secondEntry = 0;
        }
        const unsigned first = tables_.symbolOf[0][firstEntry];
        while (blockStart >= tables_.pairEnd[first][secondEntry]) {
            ++secondEntry;
        }
        pairOfBlock_[block] = blockStart + kBlock <= tables_.pairEnd[first][secondEntry]
                                  ? static_cast<std::uint16_t>(firstEntry << 8 | secondEntry)
                                  : kNoPair;
    }
}

DecodeWalk FastDecoder::decode(std::uint32_t code) {
    // The deepest state of the last walk whose interval holds the code;
    // the intervals nest, and the first one holds every code.
    unsigned k = depth_;
    while (k > 0 && (code < after_[k].base || code - after_[k].base >= after_[k].width)) {
        --k;
    }
    if (k == depth_ && depth_ > 0) {
        return DecodeWalk{static_cast<unsigned char>(text_[depth_ - 1]), after_[depth_].width,
                          depth_};
    }
    // The intervals of the first two symbols are fixed. Most codes' blocks
    // name both symbols outright; otherwise search each row's ends.
    if (k == 0) {
        const std::uint16_t pair = pairOfBlock_[code >> kBlockShift];
        if (pair != kNoPair) {
            enterFirst(pair >> 8);
            enterSecond(pair & 0xFFU);
            k = 2;
        } else {
            unsigned entry = 0;
            while (code >= tables_.firstEnd[entry]) {
                ++entry;
            }
            enterFirst(entry);
            k = 1;
        }
    }
    if (k == 1) {
        unsigned entry = 0;
        while (code >= tables_.pairEnd[symbols_[0]][entry]) {
            ++entry;
        }
        enterSecond(entry);
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    const std::uint32_t base = after_[k].base;
    std::uint32_t value = code - base;    // below the width
    unsigned previous = symbols_[k - 1];  // k is 2 or more here
    do {
        const unsigned entry = walkToValue(tables_.scaled[previous], width, value);
        const unsigned symbol = tables_.symbolOf[previous][entry];
        symbols_[k] = static_cast<unsigned char>(symbol);
        text_[k] = tables_.characterOf[previous][entry];
        ++k;
        // The value's offset from the code is the interval's start.
        after_[k] = State{width, code - value};
        previous = symbol;
    } while (width > 1 && k < kMaxWalkSymbols);
    text_[k] = '\0';
    depth_ = k;
    return DecodeWalk{static_cast<unsigned char>(text_[k - 1]), width, k};
}

void FastDecoder::enterFirst(unsigned entry) {
    const unsigned symbol = tables_.symbolOf[0][entry];
    symbols_[0] = static_cast<unsigned char>(symbol);
    text_[0] = tables_.characterOf[0][entry];
    after_[1] = State{tables_.firstWidth[symbol], tables_.firstBase[symbol]};
}

void FastDecoder::enterSecond(unsigned entry) {
    const unsigned first = symbols_[0];
    const unsigned symbol = tables_.symbolOf[first][entry];
    symbols_[1] = static_cast<unsigned char>(symbol);
    text_[1] = tables_.characterOf[first][entry];
    after_[2] = State{tables_.pairWidth[first][symbol], tables_.pairBase[first][symbol]};
}

unsigned char FastDecoder::decode(std::uint32_t code, char* out, unsigned capacity) {
    const DecodeWalk walk = decode(code);
    if (capacity > 1) {
        const unsigned stored = walk.symbols < capacity - 1 ? walk.symbols : capacity - 1;
        std::memcpy(out, text_, stored);  // no byte-loop exit to mispredict
        out[stored] = '\0';
    }
    return walk.last;
}

}  // namespace wordcode
