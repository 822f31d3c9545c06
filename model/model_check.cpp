/*
 * Judges a context table row by row and reports the first fault as a value holding its row, entry,
 * rule and detail, or nothing when the table passes. Three row checks do the work: the symbols,
 * the weights, and agreement with the built-in layout. The public check functions differ in which
 * of these they run and in what order, and each stops at its first fault. The checks keep no state
 * and leave the table unchanged; describe turns a fault into one line of text.
 */
#include "model_check.h"

#include "alphabet.h"
#include "model_layout.h"

namespace wordcode {

namespace {

// The space and bytes that are not printable ASCII are spelled out so that a message stays
// readable: 10 gives "byte 10".
std::string quoted(unsigned char symbol) {
    if (symbol == ' ') {
        return "the space";
    }
    if (symbol < 33 || symbol > 126) {
        return "byte " + std::to_string(symbol);
    }
    return std::string("'") + static_cast<char>(symbol) + "'";
}

std::string number(unsigned long value) {
    return std::to_string(value);
}

// Invariants 1 and 2: which symbols the row holds.
std::optional<ModelFault> checkSymbols(unsigned r, const ModelEntry (&row)[kSymbolCount]) {
    // 42 entries that are all symbols and all different must cover the whole alphabet, so no
    // separate search for a missing symbol is needed. An index of kSymbolCount means the byte is
    // no symbol, and that must be ruled out before the index is used on seen.
    bool seen[kSymbolCount] = {};
    for (unsigned j = 0; j < kSymbolCount; ++j) {
        const unsigned index = indexOfSymbol(static_cast<char>(row[j].symbol));
        if (index == kSymbolCount) {
            return ModelFault{r, j, Invariant::Permutation,
                              quoted(row[j].symbol) + " is not a symbol"};
        }
        if (seen[index]) {
            return ModelFault{r, j, Invariant::Permutation,
                              quoted(row[j].symbol) + " appears twice"};
        }
        seen[index] = true;
    }
    if (row[0].symbol != ' ') {
        return ModelFault{r, 0, Invariant::SpaceFirst,
                          quoted(row[0].symbol) + " instead of the space"};
    }
    return std::nullopt;
}

// Invariants 3 to 5: the weights.
std::optional<ModelFault> checkWeights(unsigned r, const ModelEntry (&row)[kSymbolCount]) {
    if (row[40].weight != kHalfWeight) {
        return ModelFault{r, 40, Invariant::LastEntries,
                          "weight " + number(row[40].weight) + ", not 16384"};
    }
    if (row[41].weight != kWeightOne) {
        return ModelFault{r, 41, Invariant::LastEntries,
                          "weight " + number(row[41].weight) + ", not 32768"};
    }
    for (unsigned j = 0; j < 40; ++j) {
        if (row[j].weight < kMinWeight || row[j].weight > kMaxWeight) {
            return ModelFault{r, j, Invariant::WeightBounds,
                              "weight " + number(row[j].weight) + " outside 2 to 27541"};
        }
    }
    double probabilities[kSymbolCount];
    unconditionalProbabilities(row, probabilities);
    // Against the smallest earlier probability, every earlier one is covered.
    unsigned smallest = 1;
    // The space at entry 0 takes no part in the order. Comparing with the smallest so far, not
    // with the neighbour, keeps small rises from adding up: with 0.1000, 0.1001, 0.1003 the limit
    // stays at 0.1002, so the third is a fault although it is within 0.2 % of the second.
    for (unsigned j = 2; j < kSymbolCount; ++j) {
        if (probabilities[j] > probabilities[smallest] * (1.0 + kOrderTolerance)) {
            return ModelFault{
                r, j, Invariant::DecreasingOrder,
                "probability exceeds that of entry " + number(smallest) + " by more than 0.2 %"};
        }
        if (probabilities[j] < probabilities[smallest]) {
            smallest = j;
        }
    }
    return std::nullopt;
}

// The fixed parts: the space's weight, the order, and row 0 whole.
std::optional<ModelFault> checkRowLayout(unsigned r, const ModelEntry (&row)[kSymbolCount]) {
    const RowLayout& layout = kRowLayouts[r];
    if (row[0].weight != layout.spaceWeight) {
        return ModelFault{r, 0, Invariant::FixedLayout,
                          "the space weighs " + number(row[0].weight) +
                              " where the built-in table has " + number(layout.spaceWeight)};
    }
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        // The layout's order leaves out the space, so entry j stands at j - 1 there, while
        // kSpaceRowWeights is indexed by the entry itself.
        const auto expected = static_cast<unsigned char>(layout.order[j - 1]);
        if (row[j].symbol != expected) {
            return ModelFault{
                r, j, Invariant::FixedLayout,
                quoted(row[j].symbol) + " where the built-in table has " + quoted(expected)};
        }
        if (r == 0 && row[j].weight != kSpaceRowWeights[j]) {
            return ModelFault{r, j, Invariant::FixedLayout,
                              "weight " + number(row[j].weight) + " where the built-in table has " +
                                  number(kSpaceRowWeights[j])};
        }
    }
    return std::nullopt;
}

const char* invariantName(Invariant invariant) {
    switch (invariant) {
        case Invariant::Permutation: return "permutation";
        case Invariant::SpaceFirst: return "space first";
        case Invariant::LastEntries: return "entries 40 and 41";
        case Invariant::WeightBounds: return "weight bounds";
        case Invariant::DecreasingOrder: return "decreasing order";
        case Invariant::FixedLayout: return "fixed part";
    }
    return "unknown";
}

}  // namespace

std::optional<ModelFault> checkRowInvariants(unsigned r, const ModelEntry (&row)[kSymbolCount]) {
    if (auto found = checkSymbols(r, row)) {
        return found;
    }
    return checkWeights(r, row);
}

std::optional<ModelFault> checkInvariants(const ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        if (auto found = checkRowInvariants(r, table[r])) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<ModelFault> checkLayout(const ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        if (auto found = checkRowLayout(r, table[r])) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<ModelFault> checkTable(const ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        // The three functions share one signature, so they can stand in one list, whose order
        // decides which fault is named. A row with two entries after the space exchanged passes
        // checkSymbols and is reported as a fixed-layout fault, before checkWeights could call it
        // a rise in probability.
        for (const auto& check : {checkSymbols, checkRowLayout, checkWeights}) {
            if (auto found = check(r, table[r])) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::string describe(const ModelFault& fault) {
    std::string text = "row " + number(fault.row) + " (" +
                       quoted(static_cast<unsigned char>(symbolAt(fault.row))) + "), entry " +
                       number(fault.entry) + ": ";
    if (fault.invariant == Invariant::FixedLayout) {
        return text + invariantName(fault.invariant) + ": " + fault.detail;
    }
    // The enumerator's value is printed as the invariant's number, so renumbering the enum changes
    // the messages.
    return text + "invariant " + number(static_cast<unsigned>(fault.invariant)) + " (" +
           invariantName(fault.invariant) + "): " + fault.detail;
}

}  // namespace wordcode
