// The wordcode commands. Each returns the exit status: 0, 1 where a
// command defines it, 2 after bad input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "code_form.h"
#include "item_source.h"
#include "key_store.h"
#include "model.h"
#include "word_coder.h"

namespace wordcode::cli {

// "1.0.0": the version of this wordcode.
const char* programVersion();

// The table a command codes with, and where it came from.
struct ModelChoice {
    Model model;
    std::string file;  // empty for the built-in table

    // "built-in", or the file's name as messages show it.
    std::string shownOrigin() const;
};

// The built-in table, or the model file's (--model), or where no file has
// that path the shipped model of that name: a message and nothing when the
// file is not a sound model.
std::optional<ModelChoice> chooseModel(const std::optional<std::string>& file);

struct EncodeOptions {
    // a word that is not exact, or has nothing to code, is reported and
    // not encoded; status 1
    bool strict = false;
    bool pairs = false;  // each line as escapedLine writes it, a tab, then its code
    CodeForm form = CodeForm::Hex;
};
int runEncode(const WordCoder& coder, const ModelChoice& model, const ItemSources& words,
              const EncodeOptions& options);

struct DecodeOptions {
    bool keepPadding = false;
    CodeForm form = CodeForm::Hex;  // the form codes are read in
};
int runDecode(const WordCoder& coder, const ModelChoice& model, const ItemSources& codes,
              const DecodeOptions& options);

struct CheckOptions {
    bool explain = false;
    bool json = false;
    bool strict = false;  // status 1 unless every word is exact, not just fits
};
int runCheck(const WordCoder& coder, const ModelChoice& model, const ItemSources& words,
             const CheckOptions& options);

struct ModelCommandOptions {
    bool json = false;
    bool show = false;  // print the table itself, in the model file format
};

// A model's fingerprint, training lists and check; status 1 if the check
// fails (a file that fails it never loads).
int runModel(const ModelChoice& choice, const ModelCommandOptions& options);

struct CollisionOptions {
    bool json = false;
    Sameness sameness = Sameness::line;  // what makes two lines one item
};

// Status 1 when two or more distinct items share a code.
int runCollisions(const WordCoder& coder, const ModelChoice& model,
                  const std::vector<std::string>& files, const CollisionOptions& options);
// The collision figures count items as options.sameness says.
int runStats(const WordCoder& coder, const ModelChoice& model,
             const std::vector<std::string>& files, const CollisionOptions& options);

// --threads takes 1 to this many. Each thread holds about 150 KB of walk
// state besides its stack; far more threads than cores only add overhead.
inline constexpr unsigned kMaxSweepThreads = 1024;

// One thread per core, within the bound.
unsigned defaultSweepThreads();

// A plain decimal number (never octal, whatever its leading zeros) from
// lowest to highest, or nothing.
std::optional<unsigned> parseDecimal(const std::string& text, unsigned lowest, unsigned highest);

// --threads: parseDecimal from 1 to kMaxSweepThreads.
std::optional<unsigned> parseThreads(const std::string& text);

struct SweepOptions {
    std::string first = "0";
    std::string last = "FFFFFFFF";
    std::optional<std::string> threads;  // none: defaultSweepThreads()
    bool json = false;
};

// Exit status 1 on any failing code, 2 on bad options, 130 when interrupted.
int runSweep(const WordCoder& coder, const ModelChoice& model, const SweepOptions& options);

inline constexpr unsigned kDefaultHeldOutPercent = 20;

struct TrainOptions {
    std::vector<std::string> lists;
    std::string output;  // empty: standard output, the report on standard error
    std::string format = "model";
    std::string name = "kTrainedModel";
    unsigned heldOutPercent = kDefaultHeldOutPercent;
    unsigned threads = 0;  // 0: one per core
    bool json = false;
    // The built-in table's header, coder/context_model.h, as the project
    // writes it: hpp, named wordcode::kContextModel (docs/development.md).
    bool builtInTable = false;
};

// Which of train's options the command line gave, whatever their values.
struct TrainOptionsGiven {
    bool format = false;
    bool name = false;
    bool output = false;
};

// Checks the options and sets heldOutPercent from its text (and the format
// and name that --built-in-table stands for); the problem, or nothing.
std::optional<std::string> checkTrainOptions(TrainOptions& options,
                                             const std::optional<std::string>& heldOut,
                                             const TrainOptionsGiven& given);

// Status 2 on a list that cannot be read or a failed write, with nothing written.
int runTrain(const TrainOptions& options);

}  // namespace wordcode::cli
