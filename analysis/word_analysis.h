// What the coder does with one word: its code, whether it comes back, the
// bits it uses, and, for --explain, what each symbol cost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fast_coder.h"
#include "word_coder.h"

namespace wordcode {

// Room for the longest text any code decodes to, with any valid table: no
// walk takes more than 124 symbols (see kMaxWalkSymbols); the sweep of all
// 2^32 codes finds the built-in table's longest text far shorter.
inline constexpr unsigned kLongestTextCapacity = 256;

struct SymbolCost {
    unsigned char symbol;  // as normalised
    unsigned entry;        // in the row of the symbol before it
    double bits;           // what it cost
    double totalBits;      // the running total after it
    bool coded;            // false once the 32 bits had run out
    bool padding;          // a space after the word's last symbol that is not one
};

struct WordAnalysis {
    std::uint32_t code = 0;
    bool fits = false;    // the match check's verdict
    bool exact = false;   // the decoded text, padding removed, is the word case-folded
    std::string key;      // keyOf the word
    bool empty = false;   // nothing to code: a word that is not empty, with an empty key
    std::string decoded;  // as the report's 20-byte buffer holds it
    double bits = 0;      // 32 - log2(width after the word's last non-space)
    std::vector<SymbolCost> symbols;  // filled only when asked for
};

class WordAnalyser {
public:
    WordAnalyser(const WordCoder& coder, const ContextTable& table);

    // The bits figure comes from the integer walk; where the 32 bits run
    // out inside the word, the rest of it is costed by the model's
    // probabilities, so that a word that does not fit shows how far over it is.
    WordAnalysis analyse(std::string_view word, bool withSymbols) const;

private:
    const WordCoder& coder_;
    const ContextTable& table_;
    FastTables tables_;                             // for each symbol's entry number
    double modelBits_[kSymbolCount][kSymbolCount];  // [previous index][next index]
};

// The verdict as wordcode check words it: "exact", "fits after folding",
// "does not fit" or, for a word with no symbol of the alphabet but the space
// in it, "nothing to code".
const char* verdictOf(const WordAnalysis& analysis);

// A bits figure in tenths, as shown: to the nearest tenth, but a word that
// does not fit is rounded up, so that it never shows 32.0 or less.
long shownTenths(const WordAnalysis& analysis);

// The text without its padding, the spaces at its end.
std::string_view withoutPadding(std::string_view text);

// Whether decoded, padding removed, is the word with upper case folded to
// lower case: the word comes back as it went in, not just as the coder
// sees it ("C++" fits as "c" but is not exact).
bool isExact(std::string_view word, std::string_view decoded);

// The word as the coder sees it.
std::string normalizedWord(const WordCoder& coder, std::string_view word);

// A word's key: its normalised form without trailing spaces. Words with one
// key are one word to the coder ("Apple", "apple" and "apple.").
std::string keyOf(const WordCoder& coder, std::string_view word);

// Whether the word has nothing to code: it is not empty, yet its key is
// ("日本", ".", "--" all get the empty word's code, 00000000). The empty
// word itself is a word.
bool hasNothingToCode(const WordCoder& coder, std::string_view word);

}  // namespace wordcode
