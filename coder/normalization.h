// The normalisation rule, byte by byte: upper case folds to lower case and
// every byte outside the alphabet becomes the space. The coder's own
// operations and every tool that must see words as the coder sees them
// share this one definition, which is constexpr so that codes can be
// computed at compile time.
#pragma once

#include "word_coder.h"

namespace wordcode {

// The byte tables every WordCoder holds, for code that has none.
inline constexpr AlphabetTables kAlphabetTables = buildAlphabetTables();

constexpr unsigned char normalizedByte(const AlphabetTables& alphabet, unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        byte = static_cast<unsigned char>(byte + ('a' - 'A'));
    }
    const auto symbolClass = static_cast<SymbolClass>(alphabet.symbolClass[byte]);
    return symbolClass == SymbolClass::NotInAlphabet ? static_cast<unsigned char>(' ') : byte;
}

constexpr unsigned char normalizedByte(unsigned char byte) {
    return normalizedByte(kAlphabetTables, byte);
}

// A coder's tables are always kAlphabetTables (construction and init build
// them alike), so its normalisation is the one above.
inline unsigned char normalizedByte(const WordCoder& /*coder*/, unsigned char byte) {
    return normalizedByte(byte);
}

}  // namespace wordcode
