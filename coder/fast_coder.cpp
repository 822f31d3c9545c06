#include "fast_coder.h"

#include "normalization.h"
#include "slice_rule.h"

namespace wordcode {

namespace {

constexpr unsigned kSpaceIndex = 0;

}  // namespace

FastTables::FastTables(const WordCoder& coder)
    : indexOf{},
      entryOf{},
      symbolOf{},
      weight{},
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
            const unsigned symbol = coder.symbolIndexOf(kContextModel[row][entry].symbol);
            entryOf[row][symbol] = static_cast<unsigned char>(entry);
            symbolOf[row][entry] = static_cast<unsigned char>(symbol);
            weight[row][entry] = kContextModel[row][entry].weight;
        }
    }
    // The row walks of the first symbols, straight from the slice rule.
    std::uint64_t left = kFullWidth;
    std::uint64_t start = 0;
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const std::uint64_t slice = entry < kTestedEntries ? sliceOf(left, weight[0][entry]) : left;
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
                entry < kTestedEntries ? sliceOf(left, weight[first][entry]) : left;
            const unsigned symbol = symbolOf[first][entry];
            pairBase[first][symbol] = static_cast<std::uint32_t>(start);
            pairWidth[first][symbol] = slice;
            start += slice;
            left -= slice;
            pairEnd[first][entry] = start;
        }
    }
}

FastEncoder::FastEncoder(const WordCoder& coder) : tables_(coder), symbols_{}, after_{} {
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
    unsigned previous = k == 0 ? kSpaceIndex : symbols_[k - 1];
    do {
        const unsigned current = tables_.indexOf[*read];
        read += *read != 0 ? 1 : 0;
        const std::uint16_t* weights = tables_.weight[previous];
        const unsigned target = tables_.entryOf[previous][current];
        for (unsigned entry = 0; entry < target; ++entry) {
            const std::uint64_t slice = sliceOf(width, weights[entry]);
            low += static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        if (target < kTestedEntries) {
            width = sliceOf(width, weights[target]);
        }
        symbols_[k] = static_cast<unsigned char>(current);
        ++k;
        after_[k] = State{width, low};
        previous = current;
    } while (width > 1 && k < kMaxWalkSymbols);
    depth_ = k;
    return low;
}

FastDecoder::FastDecoder(const WordCoder& coder) : tables_(coder), text_{}, symbols_{}, after_{} {
    after_[0] = State{kFullWidth, 0};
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
    if (k == 0) {
        // The first symbol's intervals are fixed: find the one holding the code.
        unsigned entry = 0;
        while (code >= tables_.firstEnd[entry]) {
            ++entry;
        }
        const unsigned symbol = tables_.symbolOf[0][entry];
        symbols_[0] = static_cast<unsigned char>(symbol);
        text_[0] = static_cast<char>(kContextModel[0][entry].symbol);
        after_[1] = State{tables_.firstWidth[symbol], tables_.firstBase[symbol]};
        k = 1;
    }
    if (k == 1) {
        // So are the second symbol's, after each first symbol.
        const unsigned first = symbols_[0];
        unsigned entry = 0;
        while (code >= tables_.pairEnd[first][entry]) {
            ++entry;
        }
        const unsigned symbol = tables_.symbolOf[first][entry];
        symbols_[1] = static_cast<unsigned char>(symbol);
        text_[1] = static_cast<char>(kContextModel[first][entry].symbol);
        after_[2] = State{tables_.pairWidth[first][symbol], tables_.pairBase[first][symbol]};
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    const std::uint32_t base = after_[k].base;
    std::uint32_t value = code - base;  // below the width
    unsigned previous = k == 0 ? kSpaceIndex : symbols_[k - 1];
    do {
        const std::uint16_t* weights = tables_.weight[previous];
        unsigned entry = 0;
        for (; entry < kTestedEntries; ++entry) {
            const std::uint64_t slice = sliceOf(width, weights[entry]);
            if (value < slice) {
                width = slice;
                break;
            }
            value -= static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        const unsigned symbol = tables_.symbolOf[previous][entry];
        symbols_[k] = static_cast<unsigned char>(symbol);
        text_[k] = static_cast<char>(kContextModel[previous][entry].symbol);
        ++k;
        // The value's offset from the code is the interval's start.
        after_[k] = State{width, code - value};
        previous = symbol;
    } while (width > 1 && k < kMaxWalkSymbols);
    text_[k] = '\0';
    depth_ = k;
    return DecodeWalk{static_cast<unsigned char>(text_[k - 1]), width, k};
}

unsigned char FastDecoder::decode(std::uint32_t code, char* out, unsigned capacity) {
    const DecodeWalk walk = decode(code);
    if (capacity > 1) {
        const unsigned stored = walk.symbols < capacity - 1 ? walk.symbols : capacity - 1;
        for (unsigned i = 0; i < stored; ++i) {
            out[i] = text_[i];
        }
        out[stored] = '\0';
    }
    return walk.last;
}

}  // namespace wordcode
