// Fits the context model to word lists and writes coder/context_model.cpp.
//
//   train_model [--report] [--output FILE] WORDLIST...
//
// Words are normalised as the coder normalises them and counted once each;
// lines holding an apostrophe (possessives, contractions) and empty lines
// are skipped. About one word in five is held out of the fit, by a hash of
// the word, and only judges it. Exit status 2 on bad arguments or input or
// a failed write (of the table or of standard output), 1 if the fitted table
// fails the model check; the output file is replaced only when everything
// succeeded.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "fit_measure.h"
#include "fit_refinement.h"
#include "model_check.h"
#include "model_fit.h"
#include "model_writer.h"
#include "standard_output.h"
#include "word_list.h"

namespace {

using namespace wordcode;
using namespace wordcode::tools;

// The parsed command line. An empty output means that no file is written, so a run with just
// --report still fits, measures and checks a table.
struct Options {
    bool report = false;
    std::string output;
    std::vector<std::string> lists;
};

constexpr const char* kUsage = "usage: train_model [--report] [--output FILE] WORDLIST...\n";
constexpr const char* kHelp =
    "Fits the context model to the word lists and writes it as coder/context_model.cpp.\n"
    "  --report       print how many words fit under each candidate table\n"
    "  --output FILE  the file to write (replaced only when everything succeeded)\n"
    "  -h, --help     print this help and exit\n";

// Returns the exit status for bad arguments, so that main can report the problem and leave in one
// statement. The text goes to stderr, apart from the report and the help.
int usage(const std::string& problem) {
    std::fprintf(stderr, "train_model: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

struct Figures {
    FitMeasure training;
    FitMeasure heldOut;
};

// Runs one table over both splits. The training figures show how the table does on the words it
// was fitted to; the held-out ones decide between tables.
Figures measureBoth(const WordCoder& coder, const ModelTable& table,
                    const std::vector<std::string>& training,
                    const std::vector<std::string>& heldOut) {
    return Figures{measureTable(coder, table, training), measureTable(coder, table, heldOut)};
}

void printFigures(const char* table, const Figures& figures) {
    for (const auto& [split, measure] :
         {std::pair{"training", figures.training}, std::pair{"held-out", figures.heldOut}}) {
        // The widths match the heading that main prints: 7 columns for the share, a space and a
        // percent sign make up the 9 of its heading.
        std::printf("%-20s %-9s %7zu %7zu %7.2f %% %9.2f\n", table, split, measure.words,
                    measure.fit, measure.percent(), measure.meanBits());
    }
}

// The figures must belong to the table being written, which is why main passes chosenFigures
// together with keepRefined.
std::vector<std::string> headerLines(const Options& options, bool refined, const Figures& figures) {
    std::vector<std::string> lines = {"Written by tools/train_model from these word lists:"};
    // The command names a fixed output path rather than options.output, so the header text is the
    // same wherever the file is written.
    std::string command = "build/bin/train_model --output coder/context_model.cpp";
    for (const std::string& path : options.lists) {
        lines.push_back("  " + path);
        command += ' ';
        command += path;
    }
    lines.emplace_back("Regenerate it with:");
    lines.push_back("  " + command);
    // Two 20-digit counts and the longer phrase below come to 133 characters, which fits. snprintf
    // would cut a longer text short rather than overrun the array.
    char text[160];
    std::snprintf(text, sizeof text, "%zu words fitted, %zu held out; %s.", figures.training.words,
                  figures.heldOut.words,
                  refined ? "refined for the share of words that fit"
                          : "the most likely table (refinement did not help the held-out words)");
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "Held-out words that round-trip: %zu of %zu (%.2f %%).",
                  figures.heldOut.fit, figures.heldOut.words, figures.heldOut.percent());
    lines.emplace_back(text);
    lines.emplace_back("Row 0, the weights of the space and the order of every row are fixed.");
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            // The results of fputs can go unchecked: a failed write sets the stream's error flag,
            // which flushedStandardOutput tests.
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return flushedStandardOutput("train_model") ? 0 : 2;
        }
        if (argument == "--report") {
            options.report = true;
        } else if (argument == "--output") {
            // The next argument is taken whatever it looks like, so "--output --report" names a
            // file called --report. A repeated --output replaces the earlier one.
            if (++i == argc) {
                return usage("--output needs a file name");
            }
            options.output = argv[i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage("unknown option " + argument);
        } else {
            // A lone "-" lands here too and is opened as a file of that name, since an option
            // needs more than one character.
            options.lists.push_back(argument);
        }
    }
    if (options.lists.empty()) {
        return usage("no word list given");
    }
    if (!options.report && options.output.empty()) {
        return usage("nothing to do: give --report, --output FILE or both");
    }

    WordCoder coder;
    coder.init();
    std::vector<std::string> raw;
    WordListCounts counts;
    for (const std::string& path : options.lists) {
        // raw and counts run on from file to file, so the totals cover all the lists. The first
        // list that is unreadable or has no words ends the run before any fitting.
        const std::string error = readWordList(path, raw, counts);
        if (!error.empty()) {
            std::fprintf(stderr, "train_model: %s\n", error.c_str());
            return 2;
        }
    }
    std::vector<std::string> training;
    std::vector<std::string> heldOut;
    // Splitting after duplicates are merged puts a word in exactly one split, however many lists
    // repeat it.
    for (std::string& word : uniqueNormalized(coder, raw)) {
        (isHeldOut(word) ? heldOut : training).push_back(std::move(word));
    }

    static ModelTable noData;
    fillNoDataTable(noData);
    static ModelTable likely;
    Transitions transitions;
    for (const std::string& word : training) {
        // The weight 1.0 makes the training words count equally; refineForFit adds the same words
        // again with weights that depend on their cost.
        addWord(transitions, word, 1.0);
    }
    fitTable(transitions, kDefaultPseudoCount, likely);
    static ModelTable refined;
    // refineForFit rewrites its table in place, round by round. Working on a copy gives it the
    // most likely table as its start and keeps that table intact for the comparison.
    std::memcpy(&refined, &likely, sizeof refined);
    refineForFit(training, RefinementSettings{}, kDefaultPseudoCount, refined);

    // The no-data table is a baseline for the report and is not a candidate for writing.
    const Figures noDataFigures = measureBoth(coder, noData, training, heldOut);
    const Figures likelyFigures = measureBoth(coder, likely, training, heldOut);
    const Figures refinedFigures = measureBoth(coder, refined, training, heldOut);
    // The refinement is kept only where words it never saw gain from it.
    const bool keepRefined = refinedFigures.heldOut.fit > likelyFigures.heldOut.fit;
    // A tie keeps the most likely table, also when no word was held out and both counts are 0.
    // With 40 held-out words fitting before and 41 after, the refined table wins, whatever
    // happened to the training count.
    const ModelTable& chosen = keepRefined ? refined : likely;
    const Figures& chosenFigures = keepRefined ? refinedFigures : likelyFigures;

    if (options.report) {
        // The unique total is taken after merging, so it can be lower than the lines read minus
        // those skipped: "tea" on two lines gives two lines and one word.
        std::printf(
            "%zu lines read: %zu empty and %zu with an apostrophe skipped; %zu unique words\n",
            counts.lines, counts.empty, counts.apostrophes, training.size() + heldOut.size());
        std::printf("%-20s %-9s %7s %7s %9s %9s\n", "table", "split", "words", "fit", "share",
                    "bits/word");
        printFigures("no-data", noDataFigures);
        printFigures("most likely", likelyFigures);
        printFigures("refined", refinedFigures);
        std::printf("written: %s\n", keepRefined ? "refined" : "most likely");
    }
    // Before the table is written: a run whose report was lost replaces nothing.
    if (!flushedStandardOutput("train_model")) {
        return 2;
    }

    // Both checks run before the loop body starts, and a fault in the invariants is reported ahead
    // of one in the layout. A run with just --report is checked as well and can exit with 1.
    for (const auto& fault : {checkInvariants(chosen), checkLayout(chosen)}) {
        if (fault) {
            std::fprintf(stderr, "train_model: the fitted table fails the model check: %s\n",
                         describe(*fault).c_str());
            return 1;
        }
    }
    if (!options.output.empty()) {
        const std::string text = renderContextModel(
            chosen, headerLines(options, keepRefined, chosenFigures), options.lists);
        const std::string error = writeFileAtomically(options.output, text);
        if (!error.empty()) {
            std::fprintf(stderr, "train_model: %s\n", error.c_str());
            return 2;
        }
    }
    return 0;
}
