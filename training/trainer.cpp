/*
 * Trains a weight table in stages and keeps a later stage's table only if it fits more words than
 * the best one so far. Both entry points gather the words as sorted unique keys and hand them to
 * fitWords, which splits them in two. The fit, the refinement and the search work on the training
 * words alone, while the held-out ones only measure and judge. Failures come back as text in the
 * result's error.
 */
#include "trainer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "fit_refinement.h"
#include "model_check.h"
#include "model_fit.h"

namespace wordcode::tools {

namespace {

SplitFigures measureSplits(const WordCoder& coder, const ModelTable& table,
                           const std::vector<std::string>& training,
                           const std::vector<std::string>& heldOut) {
    return SplitFigures{measureTable(coder, table, training), measureTable(coder, table, heldOut)};
}

// A later stage is kept only when words it never saw gain from it; with no
// held-out words, the training words judge.
bool confirms(const SplitFigures& before, const SplitFigures& after) {
    // Only a strict gain counts: with 500 held-out words fitting before and 500 after, the earlier
    // table stays, even if more training words fit.
    if (before.heldOut.words > 0) {
        return after.heldOut.fit > before.heldOut.fit;
    }
    return after.training.fit > before.training.fit;
}

// Table, figures and stage name stay together, so swapping two pointers changes the winner and
// leaves the loser's storage for the next stage.
struct Candidate {
    ModelTable table{};
    SplitFigures figures;
    const char* stage = "";
};

// The stages, on the unique keys of the words of every list.
void fitWords(const WordCoder& coder, std::vector<std::string> words,
              const TrainingSettings& settings, TrainingResult& result) {
    const auto report = [&](const std::string& what) {
        if (settings.progress) {
            settings.progress(what);
        }
    };
    result.uniqueWords = words.size();
    std::vector<std::string> training;
    std::vector<std::string> heldOut;
    for (std::string& word : words) {
        // Decided before the move below, which may empty the word. The hash depends on the key's
        // bytes alone, so a word falls on the same side in every run with the same percentage: at
        // 20, a remainder of 19 is held out and 20 trains.
        const bool held = isHeldOut(word, settings.heldOutPercent);
        (held ? heldOut : training).push_back(std::move(word));
    }
    // Frees the vector's storage too, which clear() would keep.
    words = std::vector<std::string>();
    if (training.empty()) {
        result.error = heldOut.size() == 1
                           ? std::string("no words left to train on: the one word is held out")
                           : "no words left to train on: all " + std::to_string(heldOut.size()) +
                                 " are held out";
        return;
    }

    report("fitting the most likely table");
    // Each candidate is a 5 KB table: kept off the stack.
    auto best = std::make_unique<Candidate>();
    Transitions transitions;
    for (const std::string& word : training) {
        // Each distinct key counts once, however often the lists repeat it.
        addWord(transitions, word, 1.0);
    }
    fitTable(transitions, kDefaultPseudoCount, best->table);
    best->figures = measureSplits(coder, best->table, training, heldOut);
    best->stage = "most likely";

    report("refining for the share of words that fit");
    auto next = std::make_unique<Candidate>();
    std::memcpy(&next->table, &best->table, sizeof next->table);
    refineForFit(training, RefinementSettings{}, kDefaultPseudoCount, next->table);
    next->figures = measureSplits(coder, next->table, training, heldOut);
    next->stage = "refined";
    if (confirms(best->figures, next->figures)) {
        std::swap(best, next);
    }

    // Swapped or not, next now holds the losing table, so the winner's is copied in as the
    // search's start.
    std::memcpy(&next->table, &best->table, sizeof next->table);
    SearchSettings search = settings.search;
    search.threads = settings.threads;
    searchForFit(coder, training, search, next->table, [&](const SearchProgress& progress) {
        report("searching: pass " + std::to_string(progress.pass) + ", row " +
               std::to_string(progress.row) + " of 41, " + std::to_string(progress.fit) + " of " +
               std::to_string(progress.words) +
               (progress.words == 1 ? " training word" : " training words") +
               (progress.fit == 1 ? " fits" : " fit"));
    });
    next->figures = measureSplits(coder, next->table, training, heldOut);
    next->stage = "searched";
    if (confirms(best->figures, next->figures)) {
        std::swap(best, next);
    }

    report("measuring the built-in table");
    // Uses the same two splits as the trained table, so both sets of figures compare directly.
    result.builtIn = measureSplits(coder, kContextModel, training, heldOut);
    std::memcpy(&result.table, &best->table, sizeof result.table);
    result.trained = best->figures;
    result.stage = best->stage;
    if (const auto fault = checkTable(result.table)) {
        result.error = "the trained table fails the model check: " + describe(*fault);
    }
}

}  // namespace

TrainingResult trainModel(const std::vector<std::string>& lists, const TrainingSettings& settings) {
    TrainingResult result;
    const WordCoder coder;
    std::vector<std::string> words;
    for (const std::string& path : lists) {
        if (settings.progress) {
            settings.progress("reading " + path);
        }
        // Words and counts add up over the lists. The first list that fails, even just for holding
        // no usable word, ends the training, and errorList tells this from a fault of the fit.
        result.error = readWordList(path, coder, words, result.counts,
                                    [&](std::size_t line, const char* what) {
                                        if (settings.skipped) {
                                            settings.skipped(path, line, what);
                                        }
                                    });
        if (!result.error.empty()) {
            result.errorList = path;
            return result;
        }
    }
    fitWords(coder, std::move(words), settings, result);
    return result;
}

TrainingResult trainModelOnWords(const std::vector<std::string>& lines,
                                 const TrainingSettings& settings) {
    TrainingResult result;
    const WordCoder coder;
    std::vector<std::string> words;
    addWords(lines, coder, words, result.counts);
    // addWords reports no error, so input whose lines were all skipped is caught here, before the
    // split.
    if (words.empty()) {
        result.error = "no words";
        return result;
    }
    fitWords(coder, std::move(words), settings, result);
    return result;
}

}  // namespace wordcode::tools
