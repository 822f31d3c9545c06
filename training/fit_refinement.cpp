#include "fit_refinement.h"

#include <cmath>

#include "fit_measure.h"
#include "model_fit.h"

namespace wordcode::tools {

void refineForFit(const std::vector<std::string>& words, const RefinementSettings& settings,
                  double pseudoCount, ModelTable& table) {
    for (int round = 0; round < settings.rounds; ++round) {
        const SymbolCosts costs(table);
        Transitions transitions;
        for (const std::string& word : words) {
            const double margin =
                (costs.wordBits(word) - settings.thresholdBits) / settings.softnessBits;
            const double step = 1.0 / (1.0 + std::exp(margin));
            // The slope of the step, scaled to 1 at the threshold: words that
            // fit easily or never will weigh almost nothing.
            addWord(transitions, word, 4.0 * step * (1.0 - step));
        }
        fitTable(transitions, pseudoCount, table);
    }
}

}  // namespace wordcode::tools
