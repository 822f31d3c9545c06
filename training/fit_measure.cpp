/*
 * Judges a table by coding words with it and by adding up their symbol costs; the two results are
 * independent, so a word that fails to round-trip still adds its bits to the total.
 */
#include "fit_measure.h"

#include "alphabet.h"

namespace wordcode::tools {

SymbolCosts::SymbolCosts(const ModelTable& table) : bits{} {
    symbolBits(table, bits);
}

double SymbolCosts::wordBits(const std::string& normalized) const {
    double total = 0;
    // The first symbol is priced from row 0, and each later one from the row of the symbol before
    // it.
    unsigned previous = 0;
    for (const char c : normalized) {
        const unsigned next = indexOfSymbol(c);
        if (next == kSymbolCount) {
            break;  // a NUL: the coder reads no further
        }
        total += bits[previous][next];
        previous = next;
    }
    return total;
}

bool roundTrips(const WordCoder& coder, const ModelTable& table, const std::string& word) {
    char decoded[kDecodeCapacity];
    const std::uint32_t code = coder.encodeWalk(word.c_str(), table).code;
    coder.decode(code, decoded, kDecodeCapacity, table);
    return coder.compare(word.c_str(), decoded) == 0;
}

FitMeasure measureTable(const WordCoder& coder, const ModelTable& table,
                        const std::vector<std::string>& words) {
    // Built once per table, so the loop just looks costs up.
    const SymbolCosts costs(table);
    FitMeasure measure;
    for (const std::string& word : words) {
        ++measure.words;
        if (roundTrips(coder, table, word)) {
            ++measure.fit;
        }
        measure.totalBits += costs.wordBits(word);
    }
    return measure;
}

}  // namespace wordcode::tools
