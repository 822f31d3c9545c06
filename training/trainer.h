// The one trainer: word lists in, a table that fits more of their words
// out, with the figures that show the gain over the built-in table. The
// built-in table itself is made by it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fit_measure.h"
#include "fit_search.h"
#include "word_list.h"

namespace wordcode::tools {

struct TrainingSettings {
    unsigned heldOutPercent = 20;  // of the unique keys, by a hash of each; 0 to 90
    unsigned threads = 0;          // 0: one per core; the table is the same for any number
    SearchSettings search;         // its thread count is the one above
    // Called now and then with what the trainer is doing, for a progress line.
    std::function<void(const std::string&)> progress;
    // Called for each line skipped as faulty: the list, the line, what is wrong.
    std::function<void(const std::string&, std::size_t, const char*)> skipped;
};

// How a table does on the two splits.
struct SplitFigures {
    FitMeasure training;
    FitMeasure heldOut;
};

struct TrainingResult {
    // A list that cannot be used and why, or a fault of the fit; nothing
    // else is set then.
    std::string errorList;
    std::string error;
    WordListCounts counts;
    std::size_t uniqueWords = 0;  // the distinct keys (keyOf) of the words
    ModelTable table{};
    SplitFigures builtIn;
    SplitFigures trained;
    // The last stage the judging words confirmed: "most likely",
    // "refined" or "searched" (the search for the exact count of words
    // that fit, from the better of the first two).
    std::string stage;
};

TrainingResult trainModel(const std::vector<std::string>& lists, const TrainingSettings& settings);

// The same on words in memory, each as a line of a list is: empty
// ones and those with an apostrophe are skipped, as are faulty ones, which
// a caller that can name them should refuse first. Without a single word,
// error is "no words".
TrainingResult trainModelOnWords(const std::vector<std::string>& lines,
                                 const TrainingSettings& settings);

}  // namespace wordcode::tools
