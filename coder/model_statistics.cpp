#include "model_statistics.h"

namespace wordcode {

void unconditionalProbabilities(const ModelEntry (&row)[kSymbolCount],
                                double (&probabilities)[kSymbolCount]) {
    double remaining = 1.0;  // the probability that none of the entries so far was taken
    for (unsigned j = 0; j < kTestedEntries; ++j) {
        const double conditional = row[j].weight / static_cast<double>(kWeightOne);
        probabilities[j] = remaining * conditional;
        remaining *= 1.0 - conditional;
    }
    probabilities[kTestedEntries] = remaining;  // the last entry takes what is left
}

}  // namespace wordcode
