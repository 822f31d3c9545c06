#include "word_analysis.h"

#include <algorithm>
#include <cmath>

#include "compile_time.h"
#include "model_statistics.h"
#include "normalization.h"

namespace wordcode {

WordAnalyser::WordAnalyser(const WordCoder& coder, const ContextTable& table)
    : coder_(coder), table_(table), tables_(coder, table), modelBits_{} {
    symbolBits(table, modelBits_);
}

std::string_view withoutPadding(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

bool isExact(std::string_view word, std::string_view decoded) {
    return isExactText(word, decoded);
}

std::string keyOf(const WordCoder& coder, std::string_view word) {
    std::string key = normalizedWord(coder, word);
    key.erase(key.find_last_not_of(' ') + 1);  // npos + 1 is 0: all spaces leave nothing
    return key;
}

bool hasNothingToCode(const WordCoder& coder, std::string_view word) {
    return !word.empty() && keyOf(coder, word).empty();
}

const char* verdictOf(const WordAnalysis& analysis) {
    if (analysis.empty) {
        return "nothing to code";
    }
    if (analysis.exact) {
        return "exact";
    }
    return analysis.fits ? "fits after folding" : "does not fit";
}

long shownTenths(const WordAnalysis& analysis) {
    const double tenths = analysis.bits * 10.0;
    return analysis.fits ? std::lround(tenths) : std::lround(std::ceil(tenths));
}

std::string normalizedWord(const WordCoder& coder, std::string_view word) {
    std::string normal(word);
    for (char& c : normal) {
        c = static_cast<char>(normalizedByte(coder, static_cast<unsigned char>(c)));
    }
    return normal;
}

WordAnalysis WordAnalyser::analyse(std::string_view word, bool withSymbols) const {
    const std::string text(word);
    WordAnalysis result;
    WalkStep steps[kLongestTextCapacity];
    const EncodeWalk walk = coder_.encodeWalk(text.c_str(), table_, steps, kLongestTextCapacity);
    result.code = walk.code;
    char decoded[kDecodeCapacity];
    coder_.decode(walk.code, decoded, kDecodeCapacity, table_);
    result.decoded = decoded;
    result.fits = coder_.compare(text.c_str(), decoded) == 0;
    result.exact = isExact(word, result.decoded);

    // Walk the word's symbols, then the padding that was coded after them.
    // The word ends with its last symbol that is not a space: bytes after it
    // that normalise to the space are padding, as the match check treats them.
    const std::string normal = normalizedWord(coder_, word);
    const std::size_t wordEnd = normal.find_last_not_of(' ') + 1;  // npos + 1 is 0
    result.key = normal.substr(0, wordEnd);
    result.empty = !word.empty() && result.key.empty();
    const std::size_t coded =
        walk.symbols < kLongestTextCapacity ? walk.symbols : kLongestTextCapacity;
    const std::size_t shown = wordEnd > coded ? wordEnd : coded;
    double total = 0;
    double wordBits = 0;
    std::uint64_t widthBefore = kFullWidth;
    unsigned previous = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const bool inWord = i < wordEnd;
        // Past the word the encoder codes spaces, whether the word's own
        // bytes or the padding after them.
        const unsigned char symbol =
            i < normal.size() ? static_cast<unsigned char>(normal[i]) : steps[i].symbol;
        const unsigned next = coder_.symbolIndexOf(symbol);
        double bits = modelBits_[previous][next];
        // The integer walk decides while it lasts; a symbol that got an
        // empty slice, and all after it, are costed by the model.
        const bool exact = i < coded && steps[i].width >= 1;
        if (exact) {
            bits =
                std::log2(static_cast<double>(widthBefore) / static_cast<double>(steps[i].width));
            widthBefore = steps[i].width;
        }
        // Once a symbol gets no room, all 32 bits are spent, even when a tiny
        // width was left that the model would call enough: what the rest
        // costs comes on top of them, so a word that does not fit always
        // shows more than 32 bits.
        total = exact ? 32.0 - std::log2(static_cast<double>(steps[i].width))
                      : std::max(total, 32.0) + bits;
        if (inWord) {
            wordBits = total;
        }
        if (withSymbols) {
            result.symbols.push_back(SymbolCost{symbol, tables_.entryOf[previous][next], bits,
                                                total, i < coded && steps[i].width >= 1, !inWord});
        }
        previous = next;
        if (!exact) {
            widthBefore = 0;  // the integer walk is over; later symbols are costed by the model
        }
    }
    result.bits = wordBits;
    return result;
}

}  // namespace wordcode
