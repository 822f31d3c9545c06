// wordcode: pack, unpack and measure your own words with the word coder.
#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "item_source.h"
#include "terminal.h"
#include "word_coder.h"

namespace {

int run(int argc, char** argv) {
#ifdef _WIN32
    // Line endings are handled by the line reader; Ctrl-Z is a byte like any other.
    _setmode(0, _O_BINARY);
#endif
    // Into a pipe or file, whole blocks rather than a flush per line; a
    // terminal keeps its line buffering, so that answers show as they come.
    static char outputBuffer[1 << 16];
    if (!wordcode::cli::isTerminal(1)) {
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    }

    CLI::App app{"Packs short words into 32-bit codes and gets them back.", "wordcode"};
    app.set_version_flag("--version", "wordcode " WORDCODE_VERSION);
    app.require_subcommand(1, 1);
    app.allow_windows_style_options(false);  // "/usr/share/dict/words" is a file, not an option
    app.footer("With no WORD, CODE or FILE, a command reads standard input, one item per line.");

    std::vector<std::string> items;
    bool keepPadding = false;
    bool explain = false;
    bool json = false;

    CLI::App* encode = app.add_subcommand("encode", "Print the code of each word (8 hex digits).");
    encode->add_option("WORD", items, "Words to encode; an empty word is a word");

    CLI::App* decode = app.add_subcommand("decode", "Print the text each code decodes to.");
    decode->add_option("CODE", items, "Codes: 1 to 8 hex digits, either case, optional 0x");
    decode->add_flag("--keep-padding", keepPadding, "Keep the padding spaces at the end");

    CLI::App* check = app.add_subcommand(
        "check", "Say whether each word round-trips; exit status 1 if any does not.");
    check->add_option("WORD", items, "Words to check");
    check->add_flag("--explain", explain, "Show what each coded symbol cost");

    CLI::App* stats = app.add_subcommand("stats", "Measure how well the words of lists pack.");
    stats->add_option("FILE", items, "Word lists, one word per line");
    stats->add_flag("--json", json, "Print one JSON object");

    // Everything after "--" is an item, even when it begins with "-"; CLI11
    // mishandles "--" after a command's first item, so the split is done here.
    int parsedCount = argc;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            parsedCount = i;
            break;
        }
    }
    wordcode::cli::SweepOptions sweepOptions;
    sweepOptions.threads = std::max(1U, std::thread::hardware_concurrency());
    CLI::App* sweep = app.add_subcommand(
        "sweep", "Decode every code of a range on all cores and check each one.");
    sweep->add_option("--first", sweepOptions.first, "First code of the range")
        ->capture_default_str();
    sweep->add_option("--last", sweepOptions.last, "Last code of the range")->capture_default_str();
    sweep->add_option("--threads", sweepOptions.threads, "Threads to use (default: all cores)");
    sweep->add_flag("--json", sweepOptions.json, "Print one JSON object");

    // CLI11 would call an unknown command a stray argument.
    const std::string first = argc > 1 ? argv[1] : "";
    const auto commands =
        app.get_subcommands([&](CLI::App* command) { return command->check_name(first); });
    if (!first.empty() && first[0] != '-' && commands.empty()) {
        std::fprintf(stderr, "wordcode: unknown command %s\nRun 'wordcode --help' for usage.\n",
                     wordcode::cli::quoted(first).c_str());
        return 2;
    }
    try {
        app.parse(parsedCount, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        std::fprintf(stderr, "wordcode: %s\nRun 'wordcode --help' for usage.\n", error.what());
        return 2;
    }

    for (int i = parsedCount + 1; i < argc; ++i) {
        items.emplace_back(argv[i]);
    }

    wordcode::WordCoder coder;
    coder.init();
    int status = 0;
    if (encode->parsed()) {
        status = wordcode::cli::runEncode(coder, items);
    } else if (decode->parsed()) {
        status = wordcode::cli::runDecode(coder, items, keepPadding);
    } else if (check->parsed()) {
        status = wordcode::cli::runCheck(coder, items, explain);
    } else if (stats->parsed()) {
        status = wordcode::cli::runStats(coder, items, json);
    } else {
        status = wordcode::cli::runSweep(coder, sweepOptions);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "wordcode: cannot write standard output\n");
        return 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wordcode: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "wordcode: unexpected failure\n");
    }
    return 2;
}
