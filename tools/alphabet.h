// Symbol index <-> character for the developer tools, without a WordCoder.
#pragma once

#include "word_coder.h"

namespace wordcode::tools {

constexpr char symbolAt(unsigned index) {
    if (index < kPunctCount) {
        return kPunctSymbols[index];
    }
    if (index < kPunctCount + kDigitCount) {
        return kDigitSymbols[index - kPunctCount];
    }
    return kLetterSymbols[index - kPunctCount - kDigitCount];
}

// The index of a symbol character, or kSymbolCount for any other byte.
constexpr unsigned indexOfSymbol(char symbol) {
    for (unsigned index = 0; index < kSymbolCount; ++index) {
        if (symbolAt(index) == symbol) {
            return index;
        }
    }
    return kSymbolCount;
}

}  // namespace wordcode::tools
