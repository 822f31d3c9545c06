// Which words fit, decided from the widths of their encoding walks alone,
// and kept up to date cheaply while single weights change.
//
// A word round-trips exactly when its symbols up to its last non-space
// symbol number at most kDecodeCapacity - 1 and its walk leaves a width of
// at least 2 before that last symbol and at least 1 after it. Past it, the
// padding spaces (entry 0 of every row) always get a slice, the walk ends
// at width 1 and the decoder retraces it; a walk that ends earlier leaves a
// non-space symbol out, and a symbol with an empty slice decodes as the
// last entry of its row, which it is not. Words of spaces alone always fit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model_check.h"

namespace wordcode::tools {

// A table's weights, row by row, as the walks read them.
using RowWeights = std::array<std::uint16_t, kSymbolCount>;
using WeightTable = std::array<RowWeights, kSymbolCount>;
WeightTable weightsOf(const ModelTable& table);

// The width an interval of this width leaves to the symbol of this entry of
// a row: the coder's slice rule, entry by entry.
std::uint64_t widthAfter(const RowWeights& weights, unsigned entry, std::uint64_t width);

// A weight tried in place of entry `entry` of row `row`.
struct WeightTrial {
    unsigned row;
    unsigned entry;
    RowWeights weights;  // the whole row, the tried weight in place
};

// How a touched word's fit can move as the weight of a trial rises. A
// larger slice never shrinks a later width, so a word touched only at the
// trial's own entry can only gain, one touched only at later entries (whose
// slices shrink) can only lose, and one touched at both can do either.
enum class Response : std::uint8_t { Rising, Falling, Mixed };

// The walks of a fixed set of words under a changing set of weights (the
// symbols of every row stay as in the table the walks were built from).
class FitWalks {
public:
    FitWalks(const WordCoder& coder, std::span<const std::string> list, const ModelTable& table);

    std::size_t wordCount() const { return words.size(); }
    std::size_t fitCount() const { return fitting; }
    bool fits(std::uint32_t word) const { return words[word].fits; }

    // The words whose walk reaches entry `entry` or a later one of row `row`
    // before their last non-space symbol: the only ones a change of that
    // entry's weight can touch.
    std::span<const std::uint32_t> touchedBy(unsigned row, unsigned entry) const;

    Response response(std::uint32_t word, unsigned row, unsigned entry) const;

    // Whether the word fits under weights with the trial's weight put in.
    bool fitsWith(std::uint32_t word, const WeightTable& weights, const WeightTrial& trial) const;

    // Follows weights after entry `entry` of row `row` changed in them.
    void update(const WeightTable& weights, unsigned row, unsigned entry);

private:
    struct Word {
        std::uint32_t first;  // its first step in the step arrays
        std::uint8_t length;  // its symbols up to the last non-space one
        bool fits;
    };

    // The first step of the word whose row is `row` at entry `entry` or later.
    unsigned firstTouched(const Word& word, unsigned row, unsigned entry) const;
    // Walks on from step `from`, whose width before it is known, and stores
    // the widths after it; returns whether the word fits.
    bool walk(const Word& word, unsigned from, const WeightTable& weights);
    void indexRows();

    std::vector<Word> words;
    // For each step: its row, its entry, and the width before it; each word
    // has one slot more, for the width after its last step.
    std::vector<std::uint8_t> stepRows;
    std::vector<std::uint8_t> stepEntries;
    std::vector<std::uint64_t> widths;
    // Per row, the words that use it, by their latest entry in it, latest
    // first; touchedFrom[row][entry] words use entry `entry` or a later one.
    std::array<std::vector<std::uint32_t>, kSymbolCount> rowWords;
    std::array<std::array<std::uint32_t, kSymbolCount + 1>, kSymbolCount> touchedFrom{};
    std::size_t fitting = 0;
};

}  // namespace wordcode::tools
