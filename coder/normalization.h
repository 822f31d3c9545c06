// The normalisation rule, byte by byte: upper case folds to lower case and
// every byte outside the alphabet becomes the space. The coder's own
// operations and every tool that must see words as the coder sees them
// share this one definition.
#pragma once

#include "word_coder.h"

namespace wordcode {

inline unsigned char normalizedByte(const WordCoder& coder, unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        byte = static_cast<unsigned char>(byte + ('a' - 'A'));
    }
    return coder.symbolClassOf(byte) == SymbolClass::NotInAlphabet ? static_cast<unsigned char>(' ')
                                                                   : byte;
}

}  // namespace wordcode
