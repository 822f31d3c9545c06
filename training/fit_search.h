// Beyond smoothed counts: a word fits in 32 bits or it does not, so the
// last stage of training searches on the exact number of training words
// that fit. A coordinate search: each free weight in turn tries a set of
// multiplicative steps and takes the one under which the most words fit,
// when that is more than fit now and its row still holds the invariants.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model_check.h"

namespace wordcode::tools {

// count steps from lowest to highest, evenly spaced in the logarithm.
std::vector<double> spreadSteps(double lowest, double highest, unsigned count);

struct SearchSettings {
    // Factors tried on each weight. Which local best the search ends in
    // moves with the set: on the keys of american-english, steps from 0.5
    // to 2 fit 44091 to 44246 of 73601 words for counts from 23 to 181, the
    // most with 85 (91: 44154, 23: 44184, 181: 44191), and a fifth held out
    // fares the same with each within noise. Bisection keeps the cost of a
    // finer set low.
    std::vector<double> steps = spreadSteps(0.5, 2.0, 85);
    // A pass visits every free weight once; the search stops after a pass
    // that changed nothing, or after this many.
    unsigned maxPasses = 24;
    unsigned threads = 0;  // 0: std::thread::hardware_concurrency()
    // Called on the caller's thread when fewer threads than asked for
    // could start (a limit on processes, no memory for a stack): how many
    // did, counting the caller's own, how many were asked for, and why the
    // next one could not. The search goes on with those that started.
    std::function<void(unsigned started, unsigned asked, const std::string& why)> fewerThreads;
};

struct SearchProgress {
    unsigned pass;        // from 1
    unsigned row;         // the row just finished, 1 to 41
    std::size_t fit;      // training words that fit now
    std::size_t words;    // training words
    std::size_t changes;  // weights changed so far in this pass
};

// Improves table in place: only entries 1 to 39 of rows 1 to 41 change, and
// the training count of fitting words never falls. The result depends on
// the words, the settings' steps and passes and the start table alone, not
// on the number of threads, nor on how many of them could start. progress is called on the caller's
// thread after every row.
void searchForFit(const WordCoder& coder, const std::vector<std::string>& words,
                  const SearchSettings& settings, ModelTable& table,
                  const std::function<void(const SearchProgress&)>& progress);

}  // namespace wordcode::tools
