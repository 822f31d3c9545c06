#include "fast_coder.h"

#include <cstring>

#include "fast_walks.h"
#include "normalization.h"
#include "slice_rule.h"

namespace wordcode {

namespace {

// Calls take(entry, start, slice) for each entry of a row over the interval
// start to start + width - 1, with the slices the definition's walk gives,
// entry 41 taking what is left. An empty interval, a first symbol's where its
// walk ends, is laid out empty: the slice rule needs a width of 1 or more.
template <typename Take>
void layOutRow(const ModelEntry (&row)[kSymbolCount], std::uint64_t start, std::uint64_t width,
               Take take) {
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const bool rest = entry == kTestedEntries || width == 0;
        const std::uint64_t slice = rest ? width : sliceOf(width, row[entry].weight);
        take(entry, start, slice);
        start += slice;
        width -= slice;
    }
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
                                     ? std::uint64_t{table[row][entry].weight} << kWeightShift
                                     : kFullWidth;
        }
    }
    // Every start fits in 32 bits: of a width of 1 or more every slice but
    // entry 41's leaves at least 1, so entry 41 ends each interval that is
    // not empty and nothing starts at 2^32.
    layOutRow(table[0], 0, kFullWidth,
              [this](unsigned entry, std::uint64_t start, std::uint64_t slice) {
                  const unsigned symbol = symbolOf[0][entry];
                  firstBase[symbol] = static_cast<std::uint32_t>(start);
                  firstWidth[symbol] = slice;
                  firstEnd[entry] = start + slice;
              });
    for (unsigned first = 0; first < kSymbolCount; ++first) {
        layOutRow(table[first], firstBase[first], firstWidth[first],
                  [this, first](unsigned entry, std::uint64_t start, std::uint64_t slice) {
                      const unsigned symbol = symbolOf[first][entry];
                      pairBase[first][symbol] = static_cast<std::uint32_t>(start);
                      pairWidth[first][symbol] = slice;
                      pairEnd[first][entry] = start + slice;
                  });
    }
}

FastEncoder::FastEncoder(const WordCoder& coder, const ContextTable& table)
    : tables_(coder, table), symbols_{}, after_{} {
    after_[0] = State{kFullWidth, 0};
}

std::uint32_t FastEncoder::encode(const char* word) {
    return encodeAfter(word, 0);
}

std::uint32_t FastEncoder::encodeAfter(const char* word, unsigned sameSymbols) {
    // Symbols that repeat the last walk's reuse its states; past the word's
    // end the symbol is the space and the read position stays.
    unsigned k = sameSymbols < depth_ ? sameSymbols : depth_;
    const auto* read = reinterpret_cast<const unsigned char*>(word) + k;
    for (; k < depth_; ++k) {
        if (tables_.indexOf[*read] != symbols_[k]) {
            break;
        }
        read += *read != 0 ? 1 : 0;
    }
    if (k == depth_ && depth_ > 0) {
        return after_[depth_].low;  // the same walk to its very end
    }
    const unsigned shared = k;
    // The first two symbols' intervals are looked up. Either symbol may end
    // the walk: a table may leave a width of 0 or 1 after it.
    if (k == 0) {
        const unsigned first = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        symbols_[0] = static_cast<unsigned char>(first);
        after_[1] = State{tables_.firstWidth[first], tables_.firstBase[first]};
        k = 1;
    }
    if (k == 1 && after_[1].width > 1) {
        const unsigned first = symbols_[0];
        const unsigned second = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        symbols_[1] = static_cast<unsigned char>(second);
        after_[2] = State{tables_.pairWidth[first][second], tables_.pairBase[first][second]};
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    std::uint32_t low = after_[k].low;
    unsigned previous = symbols_[k - 1];  // k is 1 or more here
    // A symbol after the last walk's in the same row takes up that row's
    // walk where the last one stopped: past the last symbol's slice.
    unsigned first = 0;
    if (k == shared && k < depth_ && width > 1) {
        const unsigned current = tables_.indexOf[*read];
        const unsigned lastEntry = tables_.entryOf[previous][symbols_[k]];
        if (tables_.entryOf[previous][current] > lastEntry) {
            const std::uint32_t end =
                after_[k + 1].low + static_cast<std::uint32_t>(after_[k + 1].width);
            width -= end - low;
            low = end;
            first = lastEntry + 1;
        }
    }
    // What the row leaves may be a width of 1: the symbol is walked all the same.
    while ((width > 1 || first != 0) && k < kMaxWalkSymbols) {
        const unsigned current = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        walkToEntryFrom(tables_.scaled[previous], first, tables_.entryOf[previous][current], width,
                        low);
        first = 0;
        symbols_[k] = static_cast<unsigned char>(current);
        ++k;
        after_[k] = State{width, low};
        previous = current;
    }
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
    shared_ = k;
    if (k == depth_ && depth_ > 0) {
        return DecodeWalk{static_cast<unsigned char>(text_[depth_ - 1]), after_[depth_].width,
                          depth_};
    }
    const unsigned shared = k;
    // The intervals of the first two symbols are fixed. Most codes' blocks
    // name both symbols outright; otherwise search each row's ends. Either
    // symbol may end the walk with a width of 1, but not a block's pair: its
    // interval holds the whole block.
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
    if (k == 1 && after_[1].width > 1) {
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
    unsigned previous = symbols_[k - 1];  // k is 1 or more here
    // A code past the last walk's symbol in the same row (the next code of
    // a sweep) takes up that row's walk where the last one stopped.
    unsigned first = 0;
    if (k == shared && k < depth_ && width > 1) {
        const std::uint32_t end =
            after_[k + 1].base - base + static_cast<std::uint32_t>(after_[k + 1].width);
        if (value >= end) {
            width -= end;
            value -= end;
            first = tables_.entryOf[previous][symbols_[k]] + 1;
        }
    }
    // What the row leaves may be a width of 1: the symbol is walked all the same.
    while ((width > 1 || first != 0) && k < kMaxWalkSymbols) {
        const unsigned entry = walkToValueFrom(tables_.scaled[previous], first, width, value);
        first = 0;
        const unsigned symbol = tables_.symbolOf[previous][entry];
        symbols_[k] = static_cast<unsigned char>(symbol);
        text_[k] = tables_.characterOf[previous][entry];
        ++k;
        // The value's offset from the code is the interval's start.
        after_[k] = State{width, code - value};
        previous = symbol;
    }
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
