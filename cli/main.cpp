// wordcode: pack, unpack and measure your own words with the word coder.
#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands.h"
#include "output.h"
#include "progress_line.h"
#include "shipped_models.h"
#include "shown_text.h"
#include "terminal.h"
#include "word_coder.h"

namespace {

// The tail of several exit status lists; a footer puts its own meanings of 0 and 1 before it.
constexpr const char* kItemStatuses =
    "2 on bad input or a failed write (good items are still done)";

// The end of a command's --help: where its items come from and what its
// exit statuses mean.
std::string commandFooter(const std::string& items, const std::string& statuses) {
    // With items "FILE" the text starts "With no FILE, it reads standard input"; a command that
    // does not fall back to standard input passes an empty string and gets the exit statuses
    // alone.
    std::string footer;
    if (!items.empty()) {
        footer =
            "With no " + items + ", it reads standard input, one item per line (LF or CRLF).\n";
    }
    return footer + "Exit status: " + statuses + ".";
}

// Everything after "--" is an item, even when it begins with "-"; CLI11
// mishandles "--" after a command's first item, so the split is done here.
// Returns the number of arguments for CLI11 to parse.
int splitAtDoubleDash(int argc, char** argv) {
    // Starts at 2, past the program and the command. In "wordcode encode a -- -b" the "--" is
    // argv[3], so 3 is returned, CLI11 sees "wordcode encode a", and run() adds "-b" to the items.
    // Only the first "--" splits; a later one is an item itself. Without one, argc is returned and
    // nothing is left over.
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            return i;
        }
    }
    return argc;
}

// Returns the exit status 2, so that a caller can print the message and leave in one return
// statement. helpCommand is the command line to suggest, narrowed to one command where the mistake
// is within it.
int usageError(const std::string& what, const std::string& helpCommand = "wordcode --help") {
    std::fprintf(stderr, "wordcode: %s\nRun '%s' for usage.\n", what.c_str(), helpCommand.c_str());
    return 2;
}

// The first argument before argc that gives a flag (an option that takes
// no value, --help included) a value, as "--json=0" does; CLI11 would take
// "--json=true" for the plain flag.
std::optional<std::string> flagWithValue(CLI::App& app, int argc, char** argv) {
    // Gathered from the program and from all its commands, not just the one in use, so a flag of
    // another command given a value is also refused here. An option counts as a flag when it can
    // take no items at all.
    std::vector<const CLI::Option*> flags;
    const auto collect = [&](const CLI::App& from) {
        for (const CLI::Option* option : from.get_options()) {
            if (option->get_items_expected_max() == 0) {
                flags.push_back(option);
            }
        }
    };
    collect(app);
    for (const CLI::App* command : app.get_subcommands({})) {
        collect(*command);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        // Only an argument that begins with "-" and holds "=" can be a flag with a value; an item
        // such as "a=b" is passed over. The name ends at the first "=", so "--output=a=b" is
        // looked up as "--output", which takes a value and is let through.
        if (argument.size() < 2 || argument[0] != '-' || equals == std::string::npos) {
            continue;
        }
        const std::string name = argument.substr(0, equals);
        for (const CLI::Option* flag : flags) {
            if (flag->check_name(name)) {
                return argument;
            }
        }
    }
    return std::nullopt;
}

// Every value the command line can set.
struct Settings {
    // The positional arguments of encode, decode, check, collisions and stats, and whatever
    // follows "--" for any command. Sharing one vector works because a run has exactly one
    // command.
    std::vector<std::string> items;
    std::vector<std::string> fromFiles;  // --from of encode, decode and check
    wordcode::cli::EncodeOptions encode;
    wordcode::cli::DecodeOptions decode;
    bool decimal = false;     // --decimal of encode and decode
    bool signedForm = false;  // --signed of encode and decode
    bool json = false;
    bool ignoreCase = false;  // collisions, stats
    bool byKey = false;       // collisions, stats
    bool lineBuffered = false;
    wordcode::cli::CheckOptions check;
    wordcode::cli::SweepOptions sweep;
    // Kept as typed, so that a bad count gets this program's own message rather than CLI11's.
    std::string threadsText;
    // Shared by the commands that have --model. An empty text does not tell whether the option was
    // given; the counts in Commands::modelFiles do.
    std::string modelFile;
    std::optional<std::string> modelArgument;  // model's FILE
    std::string helpCommand;                   // help's COMMAND, for its --help alone
    wordcode::cli::ModelCommandOptions model;
    wordcode::cli::TrainOptions train;
    std::string heldOutText;
    std::string trainThreadsText;
};

// Handles into the CLI::App, which owns what they point to, so they are good only while it lives.
// After parsing, parsed() tells which command was chosen, and count() on an option tells a value
// that was given from a default.
struct Commands {
    CLI::App* encode;
    CLI::App* decode;
    CLI::App* check;
    CLI::App* collisions;
    CLI::App* stats;
    CLI::App* model;
    CLI::App* sweep;
    CLI::App* train;
    CLI::App* help;
    CLI::Option* threads;
    CLI::Option* heldOut;
    CLI::Option* trainThreads;
    CLI::Option* trainFormat;
    CLI::Option* trainName;
    CLI::Option* trainOutput;
    std::vector<CLI::Option*> modelFiles;  // --model of each command that codes
};

// "american-english-0.1, american-english-0.2": the names --model takes
// before any file.
std::string shippedModelNames() {
    std::string names;
    for (const wordcode::cli::ShippedModel& shipped : wordcode::cli::shippedModels()) {
        names += (names.empty() ? "" : ", ") + std::string(shipped.name);
    }
    return names;
}

// A shipped model's name means that model even where a file has that
// name, so the help says so rather than calling the name a fallback.
std::string modelHelp() {
    return "Code with the table of the shipped model of this name (" + shippedModelNames() +
           ") or else of this model file (./NAME for a file of such a name), not the built-in "
           "one";
}

// --from, --decimal and --signed of a command that codes items one by one.
void addItemOptions(CLI::App& command, Settings& settings, const std::string& codes) {
    command
        .add_option("--from", settings.fromFiles,
                    "Items from this file too, one a line, after the arguments (repeatable; -: "
                    "standard input)")
        ->type_name("FILE")
        ->allow_extra_args(false)  // one file each time, as "--from a b" takes b as an item
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // check passes an empty text: it takes words and prints no codes, so it needs --from but
    // neither number form.
    if (codes.empty()) {
        return;
    }
    // codes begins the help sentence: "Write the codes" for encode, "Read the codes" for decode.
    CLI::Option* decimal = command.add_flag(
        "--decimal", settings.decimal, codes + " as unsigned decimal numbers, 0 to 4294967295");
    command
        .add_flag("--signed", settings.signedForm,
                  codes + " as their 32 bits read as signed integers, -2147483648 to 2147483647")
        ->excludes(decimal);
}

// Must run before any command is added: CLI11 copies the option defaults and the Windows-style
// setting into a subcommand when it is created, so a later change would not reach the commands.
void setUpProgram(CLI::App& app) {
    // A flag takes no value: "--json=0" or "--version=3" is a mistake, not a setting.
    app.option_defaults()->disable_flag_override();
    // The version names the table too: a code means nothing without it.
    app.set_version_flag("--version",
                         "wordcode " WORDCODE_VERSION " (built-in model " +
                             wordcode::fingerprintText(wordcode::Model::builtIn().fingerprint()) +
                             ")")
        ->disable_flag_override();
    // Exactly one command a run. The parser itself refuses none or two, which lets runCommand test
    // the commands one after another and take the last as given.
    app.require_subcommand(1, 1);
    app.allow_windows_style_options(false);  // "/usr/share/dict/words" is a file, not an option
}

// Fills in the members for encode, decode and check only. The other pointers stay null until
// addListCommands and addModelCommands have run, and the two must be given this same object.
Commands addWordCommands(CLI::App& app, Settings& settings) {
    Commands commands{};
    const std::string itemsDone = std::string("0 on success, ") + kItemStatuses;
    const char* lineBufferedHelp = "Write each result at once, not in blocks (for a coprocess)";

    commands.encode = app.add_subcommand("encode", "Print the code of each word (8 hex digits).");
    CLI::App* encode = commands.encode;
    encode->add_option("WORD", settings.items, "Words to encode; an empty word is a word")
        ->type_name("");
    encode->add_flag("--strict", settings.encode.strict,
                     "Refuse a word that is not exact: report it instead of its code");
    encode->add_flag("--pairs", settings.encode.pairs,
                     "Write each line, a tab and its code (a tab, a backslash or bytes that are "
                     "not text in the line escaped as \\t, \\\\, \\xHH)");
    addItemOptions(*encode, settings, "Write the codes");
    encode->add_flag("--line-buffered", settings.lineBuffered, lineBufferedHelp);
    // Listed so that runCommand can ask whether --model was given without knowing which command it
    // belongs to. A new command that codes has to add its option here too, or its --model would be
    // parsed and then ignored.
    commands.modelFiles.push_back(
        encode->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    encode->footer(commandFooter(
        "WORD or --from",
        std::string("0 on success, 1 when --strict refused a word, ") + kItemStatuses));

    commands.decode = app.add_subcommand("decode", "Print the text each code decodes to.");
    CLI::App* decode = commands.decode;
    decode->add_option("CODE", settings.items, "Codes: 1 to 8 hex digits, either case, optional 0x")
        ->type_name("");
    decode->add_flag("--keep-padding", settings.decode.keepPadding,
                     "Keep the padding spaces at the end");
    addItemOptions(*decode, settings, "Read the codes");
    decode->add_flag("--line-buffered", settings.lineBuffered, lineBufferedHelp);
    commands.modelFiles.push_back(
        decode->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    decode->footer(commandFooter("CODE or --from", itemsDone));

    commands.check = app.add_subcommand(
        "check", "Say whether each word is exact, fits after folding or does not fit.");
    CLI::App* check = commands.check;
    check->add_option("WORD", settings.items, "Words to check")->type_name("");
    // Kept in a variable because --json excludes it: the two ask for different output, and giving
    // both is a parse error.
    CLI::Option* explain =
        check->add_flag("--explain", settings.check.explain, "Show what each coded symbol cost");
    check->add_flag("--json", settings.check.json, "Print one JSON object a word (JSON Lines)")
        ->excludes(explain);
    check->add_flag("--strict", settings.check.strict,
                    "Exit status 1 unless every word is exact, not just fits");
    check->add_flag("--line-buffered", settings.lineBuffered, lineBufferedHelp);
    addItemOptions(*check, settings, "");
    commands.modelFiles.push_back(
        check->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    check->footer(commandFooter(
        "WORD or --from",
        std::string("0 when every word fits (with --strict: is exact), 1 when one does "
                    "not, ") +
            kItemStatuses));
    return commands;
}

// What makes two lines one item for collisions and stats: the same bytes,
// unless one of these is given.
void addSamenessFlags(CLI::App* command, Settings& settings) {
    // The two flags exclude each other, so at most one of them sets the sameness in runCommand.
    CLI::Option* ignoreCase =
        command->add_flag("--ignore-case", settings.ignoreCase,
                          "Take lines that differ only in ASCII case (User01, user01) as one");
    command
        ->add_flag("--by-key", settings.byKey,
                   "Group by key: lines that differ only by what folding drops are one")
        ->excludes(ignoreCase);
}

void addListCommands(CLI::App& app, Settings& settings, Commands& commands) {
    commands.collisions =
        app.add_subcommand("collisions", "List the codes that two or more distinct lines share.");
    CLI::App* collisions = commands.collisions;
    // The lists go into items, not fromFiles, so names given after "--" join them with no further
    // step.
    collisions->add_option("FILE", settings.items, "Word lists, one word per line")->type_name("");
    collisions->add_flag("--json", settings.json, "Print one JSON object a group (JSON Lines)");
    addSamenessFlags(collisions, settings);
    commands.modelFiles.push_back(
        collisions->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    collisions->footer(commandFooter(
        "FILE", std::string("0 when no two distinct lines share a code, 1 when some do, ") +
                    kItemStatuses));

    commands.stats = app.add_subcommand("stats", "Measure how well the words of lists pack.");
    CLI::App* stats = commands.stats;
    stats->add_option("FILE", settings.items, "Word lists, one word per line")->type_name("");
    stats->add_flag("--json", settings.json, "Print one JSON object");
    addSamenessFlags(stats, settings);
    commands.modelFiles.push_back(
        stats->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    stats->footer(commandFooter("FILE", std::string("0 on success, ") + kItemStatuses));
}

void addModelCommands(CLI::App& app, Settings& settings, Commands& commands) {
    commands.model = app.add_subcommand(
        "model",
        "Check a model file (or the built-in model): its fingerprint, what it was "
        "trained on.");
    CLI::App* model = commands.model;
    // Bound to an optional, so that no FILE at all stays distinct from an empty one.
    model
        ->add_option("FILE", settings.modelArgument,
                     "The shipped model of this name (" + shippedModelNames() +
                         ") or else this model file (./NAME for a file of such a name; default: "
                         "the built-in model)")
        ->type_name("");
    CLI::Option* show =
        model->add_flag("--show", settings.model.show, "Print the table in the model file format");
    model->add_flag("--json", settings.model.json, "Print one JSON object")->excludes(show);
    model->footer(commandFooter(
        "",
        "0 when the model is sound, 1 when the built-in one fails its check, 2 when the "
        "file is not a sound model (the message names its line) or on a failed write"));

    commands.train = app.add_subcommand(
        "train", "Fit a model to word lists, and show what it gains over the built-in one.");
    CLI::App* train = commands.train;
    wordcode::cli::TrainOptions& trainOptions = settings.train;
    // Bound to the train options directly, unlike the lists of collisions and stats; runTrain adds
    // the names that follow "--".
    train->add_option("LIST", trainOptions.lists, "Word lists, one word per line")->type_name("");
    // The handles of --output, --format and --name are kept because these options have defaults,
    // and the check of their combination needs to know which were really given.
    commands.trainOutput =
        train
            ->add_option("--output", trainOptions.output,
                         "Write the model to this file, replaced only once the model is made "
                         "(default, or -: standard output, the report on standard error)")
            ->type_name("FILE");
    commands.trainFormat =
        train
            ->add_option("--format", trainOptions.format,
                         "model (a model file, for --model), cpp (C++ source of the table) or hpp "
                         "(a header with the table as an inline constexpr object)")
            ->type_name("FORMAT");
    commands.trainName = train
                             ->add_option("--name", trainOptions.name,
                                          "The table's name in C++ source, namespaces allowed "
                                          "(default: kTrainedModel)")
                             ->type_name("IDENT");
    // Taken as text and read only in the check of the train options, so that a bad percentage is
    // reported there.
    commands.heldOut =
        train
            ->add_option("--held-out", settings.heldOutText,
                         "Percent of the words that judge the table instead of training it, 0 "
                         "to 90 (default: 20)")
            ->type_name("PERCENT");
    commands.trainThreads =
        train
            ->add_option("--threads", settings.trainThreadsText,
                         "Threads to use, 1 to " + std::to_string(wordcode::cli::kMaxSweepThreads) +
                             " (default: one per core; the model is the same)")
            ->type_name("N");
    train->add_flag("--json", trainOptions.json, "Print the report as one JSON object");
    // The project's own switch, hidden from --help: only the built-in
    // table lives in the namespace wordcode (docs/development.md).
    train->add_flag("--built-in-table", trainOptions.builtInTable)->group("");
    train->footer(commandFooter(
        "",
        "0 on success; 2 on bad options, a list that cannot be read or a failed write, with "
        "nothing written, or after faulty lines were reported and skipped"));

    commands.sweep = app.add_subcommand(
        "sweep", "Decode every code of a range on all cores and check each one.");
    CLI::App* sweep = commands.sweep;
    sweep->add_option("--first", settings.sweep.first, "First code of the range (default: 0)")
        ->type_name("CODE");
    sweep->add_option("--last", settings.sweep.last, "Last code of the range (default: FFFFFFFF)")
        ->type_name("CODE");
    // Separate from train's --threads, with its own text: run() passes this one to the sweep and
    // runTrain parses the other.
    commands.threads =
        sweep
            ->add_option("--threads", settings.threadsText,
                         "Threads to use, 1 to " + std::to_string(wordcode::cli::kMaxSweepThreads) +
                             " (default: one per core)")
            ->type_name("N");
    sweep->add_flag("--json", settings.sweep.json, "Print one JSON object");
    commands.modelFiles.push_back(
        sweep->add_option("--model", settings.modelFile, modelHelp())->type_name("FILE"));
    sweep->footer(commandFooter("",
                                "0 when every code passes, 1 when one fails, 2 on bad "
                                "options or a failed write, 130 when stopped by Ctrl-C"));

    // Never parsed as such: helpArguments turns it into --help first.
    commands.help = app.add_subcommand("help", "Print this help, or a command's: help COMMAND.");
    commands.help->add_option("COMMAND", settings.helpCommand, "The command to explain")
        ->type_name("");
    commands.help->footer(commandFooter("", "0, or 2 for a command that does not exist"));
}

// "wordcode help [COMMAND]" as the arguments of the same --help, or a
// usage error's status when COMMAND is none.
std::variant<std::vector<char*>, int> helpArguments(CLI::App& app, int argc, char** argv) {
    // Static, because the returned vector holds pointers to it that are parsed after this function
    // has returned. The other pointers are argv's own.
    static char helpFlag[] = "--help";
    // Plain "wordcode help" becomes "wordcode --help". The caller has already seen "help" in
    // argv[1], so argc is at least 2 here.
    if (argc == 2) {
        return std::vector<char*>{argv[0], helpFlag};
    }
    const std::string named = argv[2];
    if (argc > 3) {
        return usageError("help takes one command at most", "wordcode help --help");
    }
    if (named == "-h" || named == "--help") {
        return std::vector<char*>{argv[0], argv[1], helpFlag};  // help's own
    }
    // The name is checked here so that the message can speak of help's argument; passed on, it
    // would be refused as if it had been typed as the command.
    if (app.get_subcommands([&](CLI::App* command) { return command->check_name(named); })
            .empty()) {
        return usageError("help: unknown command " + wordcode::quotedBytes(named));
    }
    // "wordcode help encode" becomes "wordcode encode --help". The command "help" is itself a
    // known name, so "help help" explains help.
    return std::vector<char*>{argv[0], argv[2], helpFlag};
}

// What CLI11 would get wrong or let through, refused with a clear message:
// an unknown command (it would call it a stray argument), an unknown option
// before the command (a missing command), a value given to a flag, anything
// after --version.
std::optional<int> refuseBeforeParsing(CLI::App& app, int argc, char** argv, bool knownCommand,
                                       const std::string& help) {
    // argc is the count before "--", so items after it are not looked at and may have any form. An
    // empty first argument, or none, passes these checks and is left to the parser.
    const std::string first = argc > 1 ? argv[1] : "";
    const bool knownOption = first == "-h" || first == "--help" || first == "--version";
    // Comes before the test for unknown options, so that "wordcode --json=0" is told that a flag
    // takes no value rather than that the option is unknown.
    if (const auto valued = flagWithValue(app, argc, argv)) {
        return usageError(wordcode::quotedBytes(*valued) + ": a flag takes no value", help);
    }
    if (!first.empty() && !knownCommand && !knownOption) {
        return usageError(std::string("unknown ") + (first[0] == '-' ? "option " : "command ") +
                          wordcode::quotedBytes(first));
    }
    if (first == "--version" && argc > 2) {
        return usageError("--version takes nothing after it");
    }
    return std::nullopt;
}

int runTrain(const Commands& commands, Settings& settings, const std::string& help) {
    using wordcode::quotedBytes;
    // Stays empty when --held-out is not given. A given but empty text is still passed on as a
    // value, so it is not mistaken for the default.
    std::optional<std::string> heldOut;
    if (commands.heldOut->count() > 0) {
        heldOut = settings.heldOutText;
    }
    // Only a count that was given is parsed; otherwise the thread setting of the train options
    // keeps its default.
    if (commands.trainThreads->count() > 0) {
        const auto threads = wordcode::cli::parseThreads(settings.trainThreadsText);
        if (!threads) {
            return usageError("--threads: " + quotedBytes(settings.trainThreadsText) +
                                  " is not a number from 1 to " +
                                  std::to_string(wordcode::cli::kMaxSweepThreads),
                              help);
        }
        settings.train.threads = *threads;
    }
    // train binds its own positional arguments to lists, so items holds just what followed "--".
    // Added at the end, they keep the order of the command line: "train a -- -b" gives the lists
    // "a" and "-b".
    settings.train.lists.insert(settings.train.lists.end(), settings.items.begin(),
                                settings.items.end());
    // Filled by position: format, name, output. The order must match the members of
    // TrainOptionsGiven, as the compiler cannot tell three bools apart.
    const wordcode::cli::TrainOptionsGiven given{commands.trainFormat->count() > 0,
                                                 commands.trainName->count() > 0,
                                                 commands.trainOutput->count() > 0};
    // Checked before the training starts, so a bad combination of options ends with a usage
    // message and no work done.
    if (const auto problem = wordcode::cli::checkTrainOptions(settings.train, heldOut, given)) {
        return usageError(*problem, help);
    }
    return wordcode::cli::runTrain(settings.train);
}

int runCommand(const Commands& commands, Settings& settings, const std::string& help) {
    const wordcode::WordCoder coder;
    wordcode::cli::setLineBuffered(settings.lineBuffered);
    // Before the choice of a model, since train has no --model and makes a table instead of coding
    // with a given one.
    if (commands.train->parsed()) {
        return runTrain(commands, settings, help);
    }
    std::optional<std::string> modelFile;
    // One command is parsed in a run, so at most one of these options has a count. They all write
    // to settings.modelFile, and modelFile stays empty when none was given.
    for (const CLI::Option* option : commands.modelFiles) {
        if (option->count() > 0) {
            modelFile = settings.modelFile;
        }
    }
    if (commands.model->parsed()) {
        // After "--" the file may begin with "-": it is the one file then.
        if (!settings.modelArgument && settings.items.size() == 1) {
            // Moved rather than copied: items must be empty afterwards, or the check below would
            // refuse the file as a second one. "model -- -x" thus reads "-x", while "model a -- b"
            // and "model -- a b" are both refused.
            settings.modelArgument = settings.items.front();
            settings.items.clear();
        }
        if (!settings.items.empty()) {
            return usageError("model takes one model file at most", help);
        }
        if (settings.modelArgument) {
            modelFile = settings.modelArgument;
        }
    }
    // A file that is not a sound model stops the command before any output.
    const auto model = wordcode::cli::chooseModel(modelFile);
    if (!model) {
        return 2;
    }
    // fromFiles is filled only by the commands that have --from. For them, arguments typed before
    // and after "--" are already one list here.
    const wordcode::cli::ItemSources items{settings.items, settings.fromFiles};
    // --decimal and --signed exclude each other, so the order of the tests does not matter. Hex is
    // what remains when neither is given.
    const auto form = settings.decimal      ? wordcode::cli::CodeForm::Decimal
                      : settings.signedForm ? wordcode::cli::CodeForm::Signed
                                            : wordcode::cli::CodeForm::Hex;
    if (commands.encode->parsed()) {
        settings.encode.form = form;
        return wordcode::cli::runEncode(coder, *model, items, settings.encode);
    }
    if (commands.decode->parsed()) {
        settings.decode.form = form;
        return wordcode::cli::runDecode(coder, *model, items, settings.decode);
    }
    if (commands.check->parsed()) {
        return wordcode::cli::runCheck(coder, *model, items, settings.check);
    }
    // Made for collisions and stats alike, which take the same options. With neither flag given,
    // sameness keeps its default.
    wordcode::cli::CollisionOptions collisions;
    collisions.json = settings.json;
    if (settings.ignoreCase) {
        collisions.sameness = wordcode::Sameness::lineIgnoringCase;
    }
    if (settings.byKey) {
        collisions.sameness = wordcode::Sameness::key;
    }
    if (commands.collisions->parsed()) {
        return wordcode::cli::runCollisions(coder, *model, settings.items, collisions);
    }
    if (commands.model->parsed()) {
        return wordcode::cli::runModel(*model, settings.model);
    }
    if (commands.stats->parsed()) {
        return wordcode::cli::runStats(coder, *model, settings.items, collisions);
    }
    // What is left once the other commands have been tested. A new command needs its own test
    // above, or it would run a sweep.
    return wordcode::cli::runSweep(coder, *model, settings.sweep);
}

int run(int argc, char** argv) {
#ifdef _WIN32
    // Line endings are handled by the line reader; Ctrl-Z is a byte like any other.
    _setmode(0, _O_BINARY);
#endif
    // Into a pipe or file, whole blocks rather than a flush per line; a
    // terminal keeps its line buffering, so that answers show as they come.
    static char outputBuffer[1 << 16];
    // Has to come before anything is written, as setvbuf may only be used on a stream not yet in
    // use. The buffer is static because stdout still uses it after run() has returned, when the
    // program's exit flushes the stream.
    if (!wordcode::cli::isTerminal(1)) {
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    }

    CLI::App app{"Packs short words into 32-bit codes and gets them back.", "wordcode"};
    setUpProgram(app);
    Settings settings;
    Commands commands = addWordCommands(app, settings);
    addListCommands(app, settings, commands);
    addModelCommands(app, settings, commands);
    // Set last: a command made after it would inherit it.
    app.footer("Run 'wordcode COMMAND --help' for a command's items and exit statuses.");
    // Declared outside the block because argv points into it from there on; it must live as long
    // as argv is used.
    std::vector<char*> helpArgv;
    if (argc > 1 && std::string(argv[1]) == "help") {
        auto arguments = helpArguments(app, argc, argv);
        // The int alternative is the status of a usage error whose message is already printed.
        if (const int* status = std::get_if<int>(&arguments)) {
            return *status;
        }
        helpArgv = std::get<std::vector<char*>>(std::move(arguments));
        argc = static_cast<int>(helpArgv.size());
        argv = helpArgv.data();
    }

    // Done after help has been rewritten, so that argc and argv are the final ones; the loop that
    // collects the remaining items relies on the same pair.
    const int parsedCount = splitAtDoubleDash(argc, argv);
    const std::string first = argc > 1 ? argv[1] : "";
    // Looked up before parsing, so that even a failed parse can point to the help of the command
    // that was meant.
    const bool knownCommand =
        !app.get_subcommands([&](CLI::App* command) { return command->check_name(first); }).empty();
    const std::string help = knownCommand ? "wordcode " + first + " --help" : "wordcode --help";
    if (const auto refused = refuseBeforeParsing(app, parsedCount, argv, knownCommand, help)) {
        return *refused;
    }
    try {
        app.parse(parsedCount, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports a request for help or the version as an exception too, with exit code 0;
        // other parse errors have a different code and become usage errors with status 2.
        if (error.get_exit_code() == 0) {
            app.exit(error);  // --help, --version: standard output is checked below
            wordcode::cli::finishOutput();
            return 0;
        }
        // The parser's message can quote arguments as they were typed, so it is made printable
        // before it goes to the terminal.
        return usageError(wordcode::printableMessage(error.what()), help);
    }
    // The + 1 steps over the "--" itself. Without a "--", parsedCount equals argc and the loop
    // does nothing. These items come after the ones CLI11 stored, which keeps the order of the
    // command line.
    for (int i = parsedCount + 1; i < argc; ++i) {
        settings.items.emplace_back(argv[i]);
    }
    if (commands.threads->count() > 0) {
        settings.sweep.threads = settings.threadsText;  // even when empty: a bad count
    }
    // sweep has no positional argument of its own, so items can only come from after "--", where
    // CLI11 did not see them.
    if (commands.sweep->parsed() && !settings.items.empty()) {
        return usageError(
            "sweep takes no words or codes: " + wordcode::quotedBytes(settings.items.front()),
            help);
    }
    const int status = runCommand(commands, settings, help);
    // Called before the status is returned, so that a failure thrown while finishing the output
    // reaches main and ends in status 2 instead of the command's own.
    wordcode::cli::finishOutput();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Every failure ends here with a message and status 2, never an abort.
    try {
        // A status from run() is passed on unchanged; the handlers below all fall through to the 2
        // at the end.
        return run(argc, argv);
    } catch (const wordcode::cli::OutputError& failure) {
        wordcode::cli::clearProgressLine();
        std::fprintf(stderr, "wordcode: %s\n", wordcode::cli::describe(failure).c_str());
    } catch (const std::bad_alloc&) {
        // This handler stands before the one for std::exception, the base class of bad_alloc,
        // which would otherwise catch it. Its message is a fixed text, so it does not need to
        // build a string when memory has run out.
        wordcode::cli::clearProgressLine();
        std::fprintf(stderr, "wordcode: out of memory\n");
    } catch (const std::exception& error) {
        wordcode::cli::clearProgressLine();
        std::fprintf(stderr, "wordcode: %s\n", wordcode::printableMessage(error.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "wordcode: unexpected failure\n");
    }
    return 2;
}
