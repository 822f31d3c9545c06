// check: whether each word is exact, fits only after folding or does not
// fit; with --explain what each symbol cost, with --json one object a word.
#include <cmath>
#include <cstdio>
#include <string>

#include "commands.h"
#include "display_columns.h"
#include "hex_code.h"
#include "item_source.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {

namespace {

// Longer words never fit: the report's buffer holds 19 characters.
constexpr std::size_t kWordColumn = kDecodeCapacity;
constexpr int kBarLimit = 40;

std::string symbolText(unsigned char symbol) {
    return symbol == ' ' ? std::string("space") : std::string(1, static_cast<char>(symbol));
}

// The word in its column, padded by the columns it takes on a terminal, not
// its bytes; a word as wide as the column or wider is followed by one space.
std::string wordColumn(std::string_view word) {
    std::string shown = shownText(word);
    const std::size_t width = displayColumns(shown);
    if (width < kWordColumn) {
        shown.append(kWordColumn - width, ' ');
    }
    return shown;
}

void printExplanation(const WordAnalysis& analysis) {
    std::printf("    %-6s %5s %7s %7s\n", "symbol", "entry", "bits", "total");
    bool ranOut = false;
    for (const SymbolCost& step : analysis.symbols) {
        if (!step.coded && !ranOut) {
            std::printf(
                "    ---- the 32 bits ran out here: the symbols below were not coded ----\n");
            ranOut = true;
        }
        const int bar = static_cast<int>(std::lround(step.bits));
        std::printf(
            "    %-6s %5u %7.1f %7.1f  %s%s%s\n", symbolText(step.symbol).c_str(), step.entry,
            step.bits, step.totalBits,
            std::string(static_cast<std::size_t>(bar < kBarLimit ? bar : kBarLimit), '#').c_str(),
            bar > kBarLimit ? "+" : "", step.padding ? "  (padding)" : "");
    }
}

void printJson(std::string_view word, const WordAnalysis& analysis) {
    char code[9] = {};
    formatCode(analysis.code, code);
    std::printf(
        "{\"word\": %s, \"code\": \"%s\", \"fits\": %s, \"exact\": %s, \"empty\": %s, "
        "\"decoded\": %s, \"bits\": %.1f}\n",
        jsonString(word).c_str(), code, analysis.fits ? "true" : "false",
        analysis.exact ? "true" : "false", analysis.empty ? "true" : "false",
        jsonString(withoutPadding(analysis.decoded)).c_str(),
        static_cast<double>(shownTenths(analysis)) / 10.0);
}

void printLine(std::string_view word, const WordAnalysis& analysis) {
    char code[9] = {};
    formatCode(analysis.code, code);
    std::printf("%s %s  %-18s <%s>%*s %5.1f bits\n", wordColumn(word).c_str(), code,
                verdictOf(analysis), analysis.decoded.c_str(),
                static_cast<int>(kDecodeCapacity - 1 - analysis.decoded.size()), "",
                static_cast<double>(shownTenths(analysis)) / 10.0);
}

}  // namespace

int runCheck(const WordCoder& coder, const ModelChoice& model, const ItemSources& words,
             const CheckOptions& options) {
    const WordAnalyser analyser(coder, model.model.table());
    Problems problems;
    bool allPass = true;
    noteFileArgument(words);
    forEachItem(
        words,
        [&](std::string_view word, const std::string&) {
            const WordAnalysis analysis = analyser.analyse(word, options.explain);
            // A word with nothing to code fits as the empty word, yet no code names it.
            allPass =
                allPass && !analysis.empty && (options.strict ? analysis.exact : analysis.fits);
            if (options.json) {
                printJson(word, analysis);
                return;
            }
            printLine(word, analysis);
            if (options.explain) {
                printExplanation(analysis);
            }
        },
        problems);
    if (problems.any()) {
        return 2;
    }
    return allPass ? 0 : 1;
}

}  // namespace wordcode::cli
