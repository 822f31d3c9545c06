// How well a table packs a list of words: how many round-trip through the
// report's 20-byte buffer, and what they cost in bits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model_check.h"

namespace wordcode::tools {

// bits[previous][next]: the information the table gives next after previous.
struct SymbolCosts {
    explicit SymbolCosts(const ModelTable& table);
    double bits[kSymbolCount][kSymbolCount];

    // The cost of a normalised word's symbols. The space that ends it is
    // not counted: a word whose own symbols fit comes back even when no
    // padding space fits after it.
    double wordBits(const std::string& normalized) const;
};

// Whether the word comes back: encode, decode into kDecodeCapacity bytes,
// compare, all with this table.
bool roundTrips(const WordCoder& coder, const ModelTable& table, const std::string& word);

struct FitMeasure {
    std::size_t words = 0;
    std::size_t fit = 0;
    double totalBits = 0;

    double percent() const {
        return words == 0 ? 0.0 : 100.0 * static_cast<double>(fit) / static_cast<double>(words);
    }
    double meanBits() const { return words == 0 ? 0.0 : totalBits / static_cast<double>(words); }
};

FitMeasure measureTable(const WordCoder& coder, const ModelTable& table,
                        const std::vector<std::string>& words);

}  // namespace wordcode::tools
