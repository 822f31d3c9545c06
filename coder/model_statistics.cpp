/*
 * Turns each row's chain of conditional weights into plain probabilities with a running product,
 * then files their information content by symbol index instead of the row's entry order.
 */
#include "model_statistics.h"

#include <cmath>

#include "alphabet.h"

namespace wordcode {

void unconditionalProbabilities(const ModelEntry (&row)[kSymbolCount],
                                double (&probabilities)[kSymbolCount]) {
    double remaining = 1.0;  // the probability that none of the entries so far was taken
    for (unsigned j = 0; j < kTestedEntries; ++j) {
        const double conditional = row[j].weight / static_cast<double>(kWeightOne);
        // Conditionals 0.5 and 0.5 give 0.5 and 0.25, leaving 0.25 for later entries.
        probabilities[j] = remaining * conditional;
        remaining *= 1.0 - conditional;
    }
    probabilities[kTestedEntries] = remaining;  // the last entry takes what is left
}

void symbolBits(const ContextTable& table, double (&bits)[kSymbolCount][kSymbolCount]) {
    for (unsigned row = 0; row < kSymbolCount; ++row) {
        double probabilities[kSymbolCount];
        unconditionalProbabilities(table[row], probabilities);
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            // A row must name every symbol once, or some of its bits stay unwritten.
            const unsigned symbol = indexOfSymbol(static_cast<char>(table[row][entry].symbol));
            // A probability of 0 gives infinity here.
            bits[row][symbol] = -std::log2(probabilities[entry]);
        }
    }
}

}  // namespace wordcode
