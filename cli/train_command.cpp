// train: a table fitted to the user's own word lists, with the figures that
// show what it gains over the built-in table.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "commands.h"
#include "comment_text.h"
#include "cpp_source.h"
#include "item_source.h"
#include "library_names.h"
#include "model.h"
#include "output.h"
#include "predefined_macros.h"
#include "progress_line.h"
#include "shown_text.h"
#include "trainer.h"

namespace wordcode::cli {

namespace {

constexpr unsigned kMaxHeldOutPercent = 90;

// A split's words and how many of them each table fits.
struct FitMeasureView {
    std::size_t words;
    std::size_t builtIn;
    std::size_t trained;
};

int trainError(const std::string& what) {
    clearProgressLine();
    std::fprintf(stderr, "wordcode: %s\n", what.c_str());
    return 2;
}

double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// A list's name as a shell word: quoted unless it is plain.
std::string shellWord(const std::string& name) {
    const bool plain = !name.empty() && name.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_./+,:=@%-") == std::string::npos;
    if (plain) {
        return name;
    }
    std::string word = "'";
    for (const char c : name) {
        if (c == '\'') {
            word += "'\\''";  // close the quote, an escaped quote, open again
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

// The command that makes the same table again (the output aside). The
// built-in table's file names the options that --built-in-table stands for,
// as it always has, so that it stays byte for byte as committed.
std::string commandLine(const TrainOptions& options) {
    std::string line = "wordcode train";
    if (options.format != "model") {
        line += " --format " + options.format + " --name " + options.name;
    }
    if (options.heldOutPercent != kDefaultHeldOutPercent) {
        line += " --held-out ";
        line += std::to_string(options.heldOutPercent);
    }
    const bool dashed = std::ranges::any_of(
        options.lists, [](const std::string& list) { return list.size() > 1 && list[0] == '-'; });
    line += dashed ? " --" : "";  // so that no list is taken for an option
    for (const std::string& list : options.lists) {
        line += ' ';
        line += shellWord(list);
    }
    return commentText(line);
}

std::string fitLine(const char* split, const tools::FitMeasure& measure) {
    char text[160];
    if (measure.words == 0) {
        std::snprintf(text, sizeof text, "%s words that fit: none held out", split);
    } else {
        std::snprintf(text, sizeof text, "%s words that fit: %zu of %zu (%.2f %%)", split,
                      measure.fit, measure.words, share(measure.fit, measure.words));
    }
    return text;
}

// What the table was trained on and how it does, for the head of the file
// written. Nothing in it depends on the built-in table, so that training
// the built-in table again writes the same bytes.
std::vector<std::string> figureLines(const tools::TrainingResult& result,
                                     const TrainOptions& options) {
    const tools::WordListCounts& counts = result.counts;
    const std::size_t heldOut = result.trained.heldOut.words;
    return {
        "trained with: " + commandLine(options),
        "lines read: " + std::to_string(counts.lines) + " (" + std::to_string(counts.empty) +
            " empty and " + std::to_string(counts.apostrophes) +
            " with an apostrophe skipped), unique words: " + std::to_string(result.uniqueWords),
        "held out: " + std::to_string(options.heldOutPercent) +
            " % of the words: " + std::to_string(heldOut) + " judge the table, " +
            std::to_string(result.trained.training.words) + " train it",
        fitLine("training", result.trained.training),
        fitLine("held-out", result.trained.heldOut),
        "stage kept: " + result.stage,
    };
}

std::string jsonSplit(const char* name, const FitMeasureView& view) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "\"%s\": {\"words\": %zu, \"built_in_fit\": %zu, \"built_in_percent\": %.2f, "
                  "\"trained_fit\": %zu, \"trained_percent\": %.2f}",
                  name, view.words, view.builtIn, share(view.builtIn, view.words), view.trained,
                  share(view.trained, view.words));
    return text;
}

void printReport(std::FILE* to, const tools::TrainingResult& result, const TrainOptions& options,
                 const Model& model) {
    const tools::WordListCounts& counts = result.counts;
    const FitMeasureView training{result.trained.training.words, result.builtIn.training.fit,
                                  result.trained.training.fit};
    const FitMeasureView heldOut{result.trained.heldOut.words, result.builtIn.heldOut.fit,
                                 result.trained.heldOut.fit};
    const std::string fingerprint = fingerprintText(model.fingerprint());
    if (options.json) {
        std::string lists;
        for (const std::string& list : options.lists) {
            lists += (lists.empty() ? "" : ", ") + jsonString(list);
        }
        std::fprintf(
            to,
            "{\"lists\": [%s], \"lines\": %zu, \"empty_lines\": %zu, "
            "\"apostrophe_lines\": %zu, \"faulty_lines\": %zu, \"unique_words\": %zu, "
            "\"held_out_percent\": %u, "
            "%s, %s, \"stage\": \"%s\", \"fingerprint\": \"%s\"}\n",
            lists.c_str(), counts.lines, counts.empty, counts.apostrophes, counts.faulty,
            result.uniqueWords, options.heldOutPercent, jsonSplit("training", training).c_str(),
            jsonSplit("held_out", heldOut).c_str(), result.stage.c_str(), fingerprint.c_str());
        return;
    }
    std::fprintf(to, "lines read:     %zu (%zu empty and %zu with an apostrophe skipped",
                 counts.lines, counts.empty, counts.apostrophes);
    if (counts.faulty > 0) {
        std::fprintf(to, "; %zu faulty, reported", counts.faulty);
    }
    std::fprintf(to, ")\n");
    std::fprintf(to, "unique words:   %zu\n", result.uniqueWords);
    std::fprintf(to, "held out:       %u %% of the words: %zu judge the table, %zu train it\n",
                 options.heldOutPercent, heldOut.words, training.words);
    std::fprintf(to, "words that fit:   built-in    trained\n");
    for (const auto& [name, view] :
         {std::pair{"  training", training}, std::pair{"  held-out", heldOut}}) {
        if (view.words == 0) {
            std::fprintf(to, "%-14s         -          -\n", name);
        } else {
            std::fprintf(to, "%-14s  %7.2f %%  %7.2f %%\n", name, share(view.builtIn, view.words),
                         share(view.trained, view.words));
        }
    }
    std::fprintf(to, "stage kept:     %s\n", result.stage.c_str());
    std::fprintf(to, "fingerprint:    %s\n", fingerprint.c_str());
}

std::string tableText(const tools::TrainingResult& result, const TrainOptions& options,
                      const Model& model) {
    std::vector<std::string> lines = figureLines(result, options);
    if (options.format != "model") {
        CppSourceOptions source;
        source.name = options.name;
        source.headerLines = lines;
        for (const std::string& list : options.lists) {
            source.headerLines.push_back("trained on: " + commentText(list));
        }
        source.trainedOn = options.lists;
        source.builtInTable = options.builtInTable;
        return options.format == "hpp" ? hppSourceText(model.table(), source)
                                       : cppSourceText(model.table(), source);
    }
    lines.insert(lines.begin(), "wordcode model, written by wordcode train");
    return modelFileText(model, lines);
}

// A list in messages: "-" is standard input.
std::string listName(const std::string& list) {
    return list == "-" ? std::string("standard input") : shownName(list);
}

// A table at global scope is linked under its plain name, and so is its
// list of words: under a name that a library exports, it would replace the
// library's function or variable in every program that links it. Within a
// namespace the names are mangled and cannot clash at link time.
std::optional<std::string> libraryClash(const std::string& name) {
    if (name.find("::") != std::string::npos) {
        return std::nullopt;
    }
    for (const std::string& symbol : {name, name + "TrainedOn"}) {
        if (const char* prefix = tools::wordcodePrefixOf(symbol)) {
            return "\"" + symbol + "\" begins with \"" + prefix +
                   "\", which wordcode's own libraries and extensions export their names "
                   "under: the table would replace one of them at link time";
        }
        if (const char* library = tools::libraryExporting(symbol)) {
            return "\"" + symbol + "\" is exported by " + library +
                   ", which the table would replace at link time";
        }
    }
    return std::nullopt;
}

// A macro that the compilers predefine (linux and unix in GNU modes)
// replaces any part of the name that it matches, at global scope or in a
// namespace, wherever the source is compiled.
std::optional<std::string> macroClash(const std::string& name) {
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find("::", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (const char* compiler = tools::compilerPredefining(part)) {
            return "\"" + part + "\" is a macro that the compilers predefine (" + compiler +
                   "), which would replace it";
        }
        start = end + 2;
    }
    return std::nullopt;
}

// The name only the built-in table takes, with --built-in-table.
constexpr const char* kBuiltInTableName = "wordcode::kContextModel";

}  // namespace

std::optional<std::string> checkTrainOptions(TrainOptions& options,
                                             const std::optional<std::string>& heldOut,
                                             const TrainOptionsGiven& given) {
    if (options.builtInTable && (given.format || given.name)) {
        return std::string(
            "--built-in-table: the built-in table's header has its own format and name");
    }
    if (options.format != "model" && options.format != "cpp" && options.format != "hpp") {
        return "--format: " + quotedBytes(options.format) + " is not model, cpp or hpp";
    }
    if (given.name && options.format == "model") {
        return std::string("--name: only C++ source (--format cpp or hpp) names its table");
    }
    if (options.builtInTable) {
        options.format = "hpp";
        options.name = kBuiltInTableName;
    } else if (const auto problem = cppNameProblem(options.name)) {
        return "--name: " + quotedBytes(options.name) + " is " + *problem;
    } else if (const auto macro = macroClash(options.name)) {
        return "--name: " + quotedBytes(options.name) + " is not a name for a table: " + *macro;
    } else if (const auto clash = libraryClash(options.name)) {
        return "--name: " + quotedBytes(options.name) + " is not a name for a table: " + *clash;
    }
    if (given.output && options.output.empty()) {
        return std::string("--output: an empty file name");
    }
    if (options.output == "-") {
        options.output.clear();  // standard output, as without --output
    }
    if (heldOut) {
        const auto percent = parseDecimal(*heldOut, 0, kMaxHeldOutPercent);
        if (!percent) {
            return "--held-out: " + quotedBytes(*heldOut) + " is not a whole number from 0 to " +
                   std::to_string(kMaxHeldOutPercent);
        }
        options.heldOutPercent = *percent;
    }
    if (options.lists.empty()) {
        return std::string("train needs at least one word list");
    }
    return std::nullopt;
}

int runTrain(const TrainOptions& options) {
    // Made before the long run, so that an output that cannot be written
    // is known at once; removed unless the run succeeds.
    tools::AtomicOutput output;
    if (!options.output.empty()) {
        const std::string error = output.open(options.output);
        if (!error.empty()) {
            return trainError(shownName(options.output) +
                              ": cannot write: " + printableMessage(error));
        }
    }
    ProgressLine progress;
    Problems problems;
    tools::TrainingSettings settings;
    settings.heldOutPercent = options.heldOutPercent;
    settings.threads = options.threads;
    settings.progress = [&](const std::string& what) {
        if (progress.due()) {
            progress.show("wordcode: " + shownText(what));
        }
    };
    settings.search.fewerThreads = [&](unsigned started, unsigned asked, const std::string& why) {
        clearProgressLine();
        std::fprintf(stderr,
                     "wordcode: train: only %u of %u threads could start (%s); training on %u\n",
                     started, asked, printableMessage(why).c_str(), started);
    };
    settings.skipped = [&](const std::string& list, std::size_t line, const char* what) {
        std::string origin = listName(list);
        origin += ':';
        origin += std::to_string(line);
        problems.report(origin, what);
    };
    const tools::TrainingResult result = tools::trainModel(options.lists, settings);
    clearProgressLine();
    if (!result.errorList.empty()) {
        return trainError(listName(result.errorList) + ": " + result.error);
    }
    if (!result.error.empty()) {
        return trainError(result.error);
    }
    std::string fault;
    const auto model = Model::fromTable(result.table, options.lists, &fault);
    if (!model) {
        return trainError("the trained table fails the model check: " + fault);
    }
    const std::string text = tableText(result, options, *model);
    // Faulty lines were reported and skipped: the table is made of the
    // rest, and the status says that input was bad.
    const int status = problems.any() ? 2 : 0;
    if (options.output.empty()) {
        // The table takes standard output; the report goes beside it.
        printReport(stderr, result, options, *model);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return status;
    }
    // The report first: a run whose report was lost replaces nothing.
    printReport(stdout, result, options, *model);
    finishOutput();
    const std::string error = output.commit(text);
    if (!error.empty()) {
        return trainError(shownName(options.output) + ": cannot write: " + printableMessage(error));
    }
    return status;
}

}  // namespace wordcode::cli
