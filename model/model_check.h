// Checks a context table against the invariants that keep the coder sound
// and the order of each row meaningful, and against its fixed layout.
#pragma once

#include <optional>
#include <string>

#include "model_statistics.h"
#include "word_coder.h"

namespace wordcode {

using ModelTable = ModelEntry[kSymbolCount][kSymbolCount];

// The five invariants, numbered as the model's documentation numbers them.
enum class Invariant : unsigned {
    Permutation = 1,      // every row holds each of the 42 symbols once
    SpaceFirst = 2,       // entry 0 is the space
    LastEntries = 3,      // entry 40 weighs 16384, entry 41 weighs 32768
    WeightBounds = 4,     // entries 0 to 39 weigh 2 to 27541
    DecreasingOrder = 5,  // unconditional probabilities never rise by more than 0.2 %
    FixedLayout = 6,      // not an invariant: row 0, space weights and orders as built in
};

struct ModelFault {
    unsigned row;
    unsigned entry;
    Invariant invariant;
    std::string detail;
};

inline constexpr std::uint16_t kMinWeight = 2;
inline constexpr std::uint16_t kMaxWeight = 27541;
inline constexpr std::uint16_t kHalfWeight = 16384;
// A later entry may exceed an earlier one's probability by this share of it.
inline constexpr double kOrderTolerance = 0.002;

// The first fault of the five invariants, row by row, or nothing.
std::optional<ModelFault> checkInvariants(const ModelTable& table);

// The first fault of the five invariants in row r alone: a change to one
// row can be judged without the other 41.
std::optional<ModelFault> checkRowInvariants(unsigned r, const ModelEntry (&row)[kSymbolCount]);

// The first place where the table leaves the fixed layout, or nothing.
std::optional<ModelFault> checkLayout(const ModelTable& table);

// Both checks, row by row: in each row first the symbols (invariants 1 and
// 2), then the fixed parts, then the weights, so that a symbol out of place
// is named as such rather than by the order it breaks.
std::optional<ModelFault> checkTable(const ModelTable& table);

// "row 3 ("$"), entry 12: invariant 4 (weight bounds): ..."
std::string describe(const ModelFault& fault);

}  // namespace wordcode
