// The parts of the context model that training never changes.
#pragma once

#include <cstdint>

#include "word_coder.h"

namespace wordcode {

struct RowLayout {
    std::uint16_t spaceWeight;  // entry 0: P(the word ends | this symbol)
    const char* order;          // the symbols of entries 1 to 41, in order
};

// Row r is the row of the symbol with index r.
extern const RowLayout kRowLayouts[kSymbolCount];

// Row 0 in full, weights of entries 0 to 41; its order is kRowLayouts[0].
extern const std::uint16_t kSpaceRowWeights[kSymbolCount];

}  // namespace wordcode
