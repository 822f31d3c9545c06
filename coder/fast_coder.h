// Fast paths of the coder for long runs of words or codes. Each walk starts
// from the deepest state it shares with the walk before it: a word list in
// order shares prefixes, a sweep of consecutive codes shares all but the last
// symbols. Each remaining symbol walks its row with its entry number looked
// up, not searched for, and with each slice one plain product wherever the
// slice rule would leave that product as it is. The results are those of
// WordCoder's own walks over the same table, which stay the definition, for
// any table that holds the model's invariants; the tests hold the two
// identical.
// Not thread-safe: one encoder or decoder per thread.
#pragma once

#include <cstdint>

#include "word_coder.h"

namespace wordcode {

// Far above the longest walk. From a width W of 2 or more any symbol leaves
// at most 27541/32768 W in a valid table: entries 0 to 39 by their weight
// bound, entry 40 half of what is left, entry 41 what 40 leaves of at most
// W - 1, a slice raised to 1 at most W/2. So, for any valid table:
// 2^32 (27541/32768)^124 < 2, and no walk takes more than 124 symbols.
inline constexpr unsigned kMaxWalkSymbols = 256;

// A table's model in the shapes the fast walks use: built from the table,
// which need not outlive them.
struct FastTables {
    explicit FastTables(const WordCoder& coder, const ContextTable& table = kContextModel);

    unsigned char indexOf[256];                          // byte -> index of its normalised symbol
    unsigned char entryOf[kSymbolCount][kSymbolCount];   // [row][symbol index] -> entry
    unsigned char symbolOf[kSymbolCount][kSymbolCount];  // [row][entry] -> symbol index
    char characterOf[kSymbolCount][kSymbolCount];        // [row][entry] -> the table's character
    // [row][entry]: the weight in units of 2^-32, so a slice is one product
    // and shift; entry 41 holds 2^32, which gives it the whole width left.
    std::uint64_t scaled[kSymbolCount][kSymbolCount];

    // The intervals of the first two symbols depend on those symbols alone,
    // so their walks are done once: the interval after each first symbol and
    // after each pair, as a start and a width. A width of 0 or 1 there ends
    // the walk: a table's highest weights leave that to the last entries of
    // a row. The pairs of a first symbol whose width is 0 are all empty.
    std::uint32_t firstBase[kSymbolCount];
    std::uint64_t firstWidth[kSymbolCount];
    std::uint32_t pairBase[kSymbolCount][kSymbolCount];
    std::uint64_t pairWidth[kSymbolCount][kSymbolCount];
    // Where each interval ends, by entry: of row 0 after the start (the last
    // is 2^32), and of each first symbol's row after that symbol.
    std::uint64_t firstEnd[kSymbolCount];
    std::uint64_t pairEnd[kSymbolCount][kSymbolCount];
};

class FastEncoder {
public:
    explicit FastEncoder(const WordCoder& coder, const ContextTable& table = kContextModel);

    // The same code as WordCoder::encodeWalk over the table.
    std::uint32_t encode(const char* word);
    // The same, where the caller knows that word's first sameSymbols bytes
    // are symbols, the last word's first sameSymbols symbols as this coder
    // read them (a sweep's decoder tells): they are not read again.
    std::uint32_t encodeAfter(const char* word, unsigned sameSymbols);
    // How the last encode's walk ended: its code, width and symbol count.
    EncodeWalk walk() const { return EncodeWalk{after_[depth_].low, after_[depth_].width, depth_}; }

private:
    struct State {
        std::uint64_t width;
        std::uint32_t low;
    };

    FastTables tables_;
    unsigned char symbols_[kMaxWalkSymbols];  // symbol indices of the last walk
    State after_[kMaxWalkSymbols + 1];        // after_[k]: the state after k symbols
    unsigned depth_ = 0;                      // symbols in the last walk
};

class FastDecoder {
public:
    explicit FastDecoder(const WordCoder& coder, const ContextTable& table = kContextModel);

    // The same walk as WordCoder::decodeWalk over the table; the whole text is then text().
    DecodeWalk decode(std::uint32_t code);
    const char* text() const { return text_; }
    // How many leading symbols the last decode's text shares with the text
    // of the decode before it.
    unsigned sharedWithLast() const { return shared_; }

    // The same result and buffer contents as WordCoder::decode over the table.
    unsigned char decode(std::uint32_t code, char* out, unsigned capacity);

private:
    struct State {
        std::uint64_t width;
        std::uint32_t base;  // the interval holds the codes base to base + width - 1
    };

    // A code's top bits pick a block of 2^kBlockShift codes; most blocks lie
    // in one interval of the first two symbols, whose entries, first << 8 |
    // second, pairOfBlock_ holds; kNoPair marks a block that straddles two.
    // Such a pair is 2^kBlockShift wide or more, so its walk goes on.
    static constexpr unsigned kBlockShift = 18;
    static constexpr std::uint16_t kNoPair = 0xFFFF;

    // Take the first symbol, or the second after symbols_[0], by its entry.
    void enterFirst(unsigned entry);
    void enterSecond(unsigned entry);

    FastTables tables_;
    std::uint16_t pairOfBlock_[std::size_t{1} << (32 - kBlockShift)];
    char text_[kMaxWalkSymbols + 1];  // symbol characters of the last walk, NUL-terminated
    unsigned char symbols_[kMaxWalkSymbols];
    State after_[kMaxWalkSymbols + 1];
    unsigned depth_ = 0;
    unsigned shared_ = 0;
};

}  // namespace wordcode
