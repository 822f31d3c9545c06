// The word coder: packs a short word into one 32-bit code with an interval
// coder over a fixed 42-symbol alphabet, driven by an order-1 table (the
// built-in kContextModel, or any table that holds the model's invariants),
// and gets it back. Integer arithmetic only; no heap, no exceptions, all state static or
// on the stack.
#pragma once

#include <array>
#include <cstdint>

#include "context_table.h"
// The built-in table, kContextModel, and the word lists it was trained on,
// kContextModelTrainedOn (nullptr-terminated), visible to the compiler.
#include "context_model.h"

namespace wordcode {

// The report's decode buffer: 19 characters and a NUL.
inline constexpr unsigned kDecodeCapacity = 20;

enum class SymbolClass : std::uint8_t { NotInAlphabet = 0, Punct = 1, Digit = 2, Letter = 3 };

// Identifies a table's contents; store it beside codes, which mean nothing without their table.
std::uint32_t modelFingerprint(const ContextTable& table);

// One coded symbol of an encoding walk.
struct WalkStep {
    unsigned char symbol;  // as normalised
    unsigned char entry;   // its entry number in the row of the symbol before it
    std::uint64_t width;   // the interval width left after it
};

// What an encoding walk ended with.
struct EncodeWalk {
    std::uint32_t code;
    std::uint64_t width;    // 1, or 0 when the last symbol got an empty slice
    std::uint32_t symbols;  // symbols coded, padding spaces included
};

// What a decoding walk ended with.
struct DecodeWalk {
    unsigned char last;     // the character of the last symbol decoded
    std::uint64_t width;    // always 1: a value below the width never gets an empty slice
    std::uint32_t symbols;  // symbols decoded, stored or not
};

// The class and the symbol index of each byte value: every entry starts as
// 0 (NotInAlphabet, the space's index), then each symbol gets its own.
struct AlphabetTables {
    std::array<unsigned char, 256> symbolClass{};
    std::array<unsigned char, 256> symbolIndex{};
};

constexpr void assignSymbols(AlphabetTables& tables, const char* symbols, SymbolClass symbolClass,
                             unsigned firstIndex) {
    for (unsigned i = 0; symbols[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(symbols[i]);
        tables.symbolClass[byte] = static_cast<unsigned char>(symbolClass);
        tables.symbolIndex[byte] = static_cast<unsigned char>(firstIndex + i);
    }
}

// Built at compile time, so that a WordCoder codes correctly from its
// construction, whatever its storage.
constexpr AlphabetTables buildAlphabetTables() {
    AlphabetTables tables{};
    assignSymbols(tables, kPunctSymbols, SymbolClass::Punct, 0);
    assignSymbols(tables, kDigitSymbols, SymbolClass::Digit, kPunctCount);
    assignSymbols(tables, kLetterSymbols, SymbolClass::Letter, kPunctCount + kDigitCount);
    return tables;
}

class WordCoder {
public:
    // Rebuilds the byte tables that construction already built, so any
    // number of calls leave the coder as it was.
    void init();

    // The code of a NUL-terminated word. Bytes past the point where the
    // interval runs out are never read.
    std::uint32_t encode(const char* word) const;
    // The same walk over any table that holds the model's invariants; the
    // first stepCapacity symbols are recorded in steps when it is given.
    EncodeWalk encodeWalk(const char* word, const ContextTable& table, WalkStep* steps = nullptr,
                          unsigned stepCapacity = 0) const;

    // Writes at most capacity - 1 symbol characters and a NUL to out
    // (nothing at all when capacity is 0 or 1) and returns the character of
    // the last symbol decoded, stored or not.
    unsigned char decode(std::uint32_t code, char* out, unsigned capacity) const;
    unsigned char decode(std::uint32_t code, char* out, unsigned capacity,
                         const ContextTable& table) const;
    DecodeWalk decodeWalk(std::uint32_t code, char* out, unsigned capacity,
                          const ContextTable& table) const;

    // 0 when decoded gives back word (case folded, padding spaces allowed
    // after its end), 1 otherwise. Never reads past either NUL.
    int compare(const char* word, const char* decoded) const;

    // The class and the symbol index of each byte value (index 0, the
    // space's, for bytes outside the alphabet).
    constexpr SymbolClass symbolClassOf(unsigned char byte) const {
        return static_cast<SymbolClass>(tables.symbolClass[byte]);
    }
    constexpr unsigned char symbolIndexOf(unsigned char byte) const {
        return tables.symbolIndex[byte];
    }

private:
    unsigned char normalize(unsigned char byte) const;

    AlphabetTables tables = buildAlphabetTables();
};

}  // namespace wordcode
