// Beyond likelihood: the share of words that fit is a threshold count, not
// an average cost, so words far below or far above 32 bits should not steer
// the fit. The refinement maximises a smoothed count of fitting words.
#pragma once

#include <string>
#include <vector>

#include "model_check.h"

namespace wordcode::tools {

struct RefinementSettings {
    double thresholdBits = 32.0;  // a word's own symbols fit in 32 bits
    double softnessBits = 2.0;    // width of the smoothed threshold
    int rounds = 8;               // it settles after about four
};

// Starting from table, refits it to the words weighted by the slope of a
// logistic step at the threshold of their current cost: each round is a
// minorise-maximise step on the smoothed count of words that fit.
void refineForFit(const std::vector<std::string>& words, const RefinementSettings& settings,
                  double pseudoCount, ModelTable& table);

}  // namespace wordcode::tools
