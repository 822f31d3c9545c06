// Symbol index <-> character from the alphabet constants alone, for code
// that has no WordCoder at hand (the table statistics, the tools).
#pragma once

#include "word_coder.h"

namespace wordcode {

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

}  // namespace wordcode
