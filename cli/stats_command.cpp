// stats: how well the words of lists pack, against plain radix packing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bits_histogram.h"
#include "commands.h"
#include "hex_code.h"
#include "item_source.h"
#include "key_store.h"
#include "progress_line.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {

namespace {

// 42^5 < 2^32 < 42^6: plain fixed-radix packing holds five symbols.
constexpr std::size_t kRadixSymbols = 5;
// Bits are kept to a tenth, as shown, so the median is exact for the shown
// figures: up to 1024 bits in a plain array, the rare figures above it by
// value. Those are bounded too, since a line holds at most kMaxLineBytes
// symbols, so memory never grows with the number of words.
constexpr std::uint32_t kTenthsInArray = 10 * 1024;
constexpr std::size_t kBucketBits = kHistogramBucketBits;
constexpr std::size_t kBuckets = kHistogramBuckets;
constexpr std::size_t kMarkBucket = kHistogramMarkBucket;
constexpr int kBarWidth = 40;
constexpr std::size_t kWordsPerProgressCheck = 4096;

struct Totals {
    Totals(const WordCoder& coder, Sameness sameness)
        : items(std::make_unique<KeyStore>(coder, sameness)) {}

    std::size_t words = 0;
    std::size_t fit = 0;
    std::size_t exact = 0;
    std::size_t folded = 0;  // words whose key an earlier word had, once finish() has run
    std::unique_ptr<KeyStore> items;
    CollisionCounts collisions;  // once finish() has run
    std::size_t radixFit = 0;
    std::size_t emptyLines = 0;
    std::size_t emptyKeys = 0;  // words with nothing to code
    double bits = 0;
    std::vector<std::size_t> tenths = std::vector<std::size_t>(kTenthsInArray, 0);
    std::map<std::uint32_t, std::size_t> tenthsAbove;  // from kTenthsInArray up
    std::size_t buckets[kBuckets + 1] = {};
    std::string longestFit;
    std::size_t longestFitKey = 0;  // the length of its key: padding does not count

    void add(const WordAnalysis& analysis, std::string_view word) {
        ++words;
        exact += analysis.exact ? 1U : 0U;
        emptyKeys += analysis.empty ? 1U : 0U;
        items->add(word, analysis.key, analysis.code);
        const std::size_t keyLength = analysis.key.size();
        if (analysis.fits) {
            ++fit;
            if (keyLength > longestFitKey || longestFit.empty()) {
                longestFit = word;
                longestFitKey = keyLength;
            }
        }
        if (keyLength <= kRadixSymbols) {  // trailing spaces are radix padding too
            ++radixFit;
        }
        bits += analysis.bits;
        const auto tenth = static_cast<std::uint32_t>(shownTenths(analysis));
        if (tenth < kTenthsInArray) {
            ++tenths[tenth];
        } else {
            ++tenthsAbove[tenth];
        }
        ++buckets[histogramBucketOf(analysis.bits)];
    }

    // The collision groups and the distinct keys, once every word is in;
    // the items are let go.
    void finish() {
        collisions = items->collisions();
        folded = words - collisions.keys;
        items.reset();
    }

    double percent(std::size_t part) const {
        return words == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(words);
    }
    double meanBits() const { return words == 0 ? 0.0 : bits / static_cast<double>(words); }

    // The lower median for an even count: a figure that some word has.
    double medianBits() const {
        if (words == 0) {
            return 0.0;
        }
        const std::size_t middle = (words + 1) / 2;
        std::size_t seen = 0;
        for (std::uint32_t t = 0; t < kTenthsInArray; ++t) {
            seen += tenths[t];
            if (seen >= middle) {
                return static_cast<double>(t) / 10.0;
            }
        }
        for (const auto& [tenth, count] : tenthsAbove) {
            seen += count;
            if (seen >= middle) {
                return static_cast<double>(tenth) / 10.0;
            }
        }
        return 0.0;  // not reached: the counts add up to words
    }
};

struct FileFigures {
    std::string name;
    std::unique_ptr<Totals> totals;  // none: the file could not be read
    std::string problem;             // why not
};

// "1 group", "2 groups".
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the collision figures counted.
std::string collidingItems(std::size_t count, Sameness sameness) {
    switch (sameness) {
        case Sameness::line: return counted(count, "distinct line", "distinct lines");
        case Sameness::lineIgnoringCase:
            return counted(count, "line", "lines") + " distinct ignoring case";
        case Sameness::key: break;
    }
    return counted(count, "distinct key", "distinct keys");
}

// The figures that each file has too.
std::string jsonFigures(const Totals& totals) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\"words\": %zu, \"fit\": %zu, \"fit_percent\": %.2f, \"exact\": %zu, "
                  "\"exact_percent\": %.2f, \"collision_groups\": %zu, \"colliding_lines\": %zu, "
                  "\"folded_words\": %zu, \"mean_bits\": %.2f, \"median_bits\": %.1f, "
                  "\"radix_fit\": %zu, \"radix_fit_percent\": %.2f, ",
                  totals.words, totals.fit, totals.percent(totals.fit), totals.exact,
                  totals.percent(totals.exact), totals.collisions.groups,
                  totals.collisions.collidingItems, totals.folded, totals.meanBits(),
                  totals.medianBits(), totals.radixFit, totals.percent(totals.radixFit));
    return text + std::string("\"longest_fit\": ") + jsonString(totals.longestFit) +
           ", \"empty_lines\": " + std::to_string(totals.emptyLines) +
           ", \"empty_keys\": " + std::to_string(totals.emptyKeys);
}

void printJson(const Totals& totals, const std::vector<FileFigures>& files,
               const ModelChoice& model) {
    std::printf("{%s, \"model\": \"%s\", \"model_file\": %s, \"histogram\": [",
                jsonFigures(totals).c_str(), fingerprintText(model.model.fingerprint()).c_str(),
                model.file.empty() ? "null" : jsonString(model.file).c_str());
    for (std::size_t b = 0; b <= kBuckets; ++b) {
        std::printf("%s{\"from_bits\": %zu, \"words\": %zu}", b == 0 ? "" : ", ", b * kBucketBits,
                    totals.buckets[b]);
    }
    std::printf("]");
    if (files.size() > 1) {
        std::printf(", \"files\": [");
        for (std::size_t f = 0; f < files.size(); ++f) {
            const FileFigures& file = files[f];
            std::printf("%s{\"file\": %s, %s}", f == 0 ? "" : ", ", jsonString(file.name).c_str(),
                        file.totals ? jsonFigures(*file.totals).c_str()
                                    : ("\"error\": " + jsonString(file.problem)).c_str());
        }
        std::printf("]");
    }
    std::printf("}\n");
}

void printFileLines(const std::vector<FileFigures>& files) {
    std::printf("files:\n");
    for (const FileFigures& file : files) {
        const std::string name =
            file.name == "-" ? std::string("standard input") : shownName(file.name);
        if (!file.totals) {
            std::printf("  %s: %s\n", name.c_str(), file.problem.c_str());
            continue;
        }
        const Totals& totals = *file.totals;
        std::printf(
            "  %s: %s, %zu fit (%.2f %%), %zu exact (%.2f %%), %s, %zu folded\n", name.c_str(),
            counted(totals.words, "word", "words").c_str(), totals.fit, totals.percent(totals.fit),
            totals.exact, totals.percent(totals.exact),
            counted(totals.collisions.groups, "collision group", "collision groups").c_str(),
            totals.folded);
    }
}

void printText(const Totals& totals, const std::vector<FileFigures>& files,
               const ModelChoice& model, Sameness sameness) {
    std::printf("words:          %zu\n", totals.words);
    std::printf("fit:            %zu (%.2f %%)\n", totals.fit, totals.percent(totals.fit));
    std::printf("exact:          %zu (%.2f %%)\n", totals.exact, totals.percent(totals.exact));
    std::printf("radix packing:  %zu (%.2f %%), five symbols in 32 bits\n", totals.radixFit,
                totals.percent(totals.radixFit));
    std::printf("mean bits:      %.2f\n", totals.meanBits());
    std::printf("median bits:    %.1f\n", totals.medianBits());
    std::printf("longest fit:    %s\n",
                totals.longestFit.empty() ? "(none)" : shownText(totals.longestFit).c_str());
    std::printf("collisions:     %s, %s\n",
                counted(totals.collisions.groups, "group", "groups").c_str(),
                collidingItems(totals.collisions.collidingItems, sameness).c_str());
    std::printf("folded words:   %zu\n", totals.folded);
    if (totals.emptyKeys > 0) {
        std::printf("empty keys:     %zu, nothing to code (code 00000000)\n", totals.emptyKeys);
    }
    if (totals.emptyLines > 0) {
        std::printf("empty lines:    %zu, not counted as words\n", totals.emptyLines);
    }
    std::printf("model:          %s (%s)\n", fingerprintText(model.model.fingerprint()).c_str(),
                model.shownOrigin().c_str());
    if (files.size() > 1) {
        printFileLines(files);
    }
    std::size_t first = kBuckets + 1;
    std::size_t last = 0;
    std::size_t largest = 0;
    for (std::size_t b = 0; b <= kBuckets; ++b) {
        if (totals.buckets[b] > 0) {
            first = first > kBuckets ? b : first;
            last = b;
            largest = totals.buckets[b] > largest ? totals.buckets[b] : largest;
        }
    }
    if (first > kBuckets) {
        return;
    }
    // The 32-bit mark is always drawn, however far the words lie from it.
    first = std::min(first, kMarkBucket);
    last = std::max(last, kMarkBucket);
    std::printf("bits per word:\n");
    for (std::size_t b = first; b <= last; ++b) {
        char range[16];
        if (b < kBuckets) {
            std::snprintf(range, sizeof range, "%2zu-%-2zu", b * kBucketBits,
                          (b + 1) * kBucketBits);
        } else {
            std::snprintf(range, sizeof range, "%zu+", b * kBucketBits);
        }
        const auto bar = static_cast<std::size_t>(std::ceil(
            static_cast<double>(totals.buckets[b]) * kBarWidth / static_cast<double>(largest)));
        std::printf("  %-6s %8zu%s%s%s\n", range, totals.buckets[b], bar > 0 ? " " : "",
                    std::string(bar, '#').c_str(), b == kMarkBucket ? "  <- 32 bits" : "");
    }
}

// The progress line: the share of the file read where its size is known,
// as sweep shows the share of its codes, else the words so far.
std::string progressText(std::size_t words, const ReadProgress& reading, const std::string& file) {
    const std::string read = counted(words, "word", "words") + " read";
    if (reading.size == 0) {
        return "wordcode: stats " + read;
    }
    // A file that grows as it is read is read further than its size was.
    const double share = reading.done >= reading.size ? 100.0
                                                      : 100.0 * static_cast<double>(reading.done) /
                                                            static_cast<double>(reading.size);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f %%", share);
    return "wordcode: stats " + std::string(percent) + " of " +
           (file == "-" ? std::string("standard input") : shownName(file)) + ", " + read;
}

}  // namespace

int runStats(const WordCoder& coder, const ModelChoice& model,
             const std::vector<std::string>& files, const CollisionOptions& options) {
    const WordAnalyser analyser(coder, model.model.table());
    Problems problems;
    Totals totals(coder, options.sameness);
    std::vector<FileFigures> perFile;
    bool read = false;
    {
        ProgressLine progress;
        ReadProgress reading;
        std::string readingFile;
        std::unique_ptr<Totals> fileTotals;
        const ItemHandler add = [&](std::string_view word, const std::string&) {
            if (word.empty()) {
                ++totals.emptyLines;  // a blank line in a list is not a word
                if (fileTotals) {
                    ++fileTotals->emptyLines;
                }
                return;
            }
            const WordAnalysis analysis = analyser.analyse(word, false);
            totals.add(analysis, word);
            if (fileTotals) {
                fileTotals->add(analysis, word);
            }
            if (totals.words % kWordsPerProgressCheck == 0 && progress.due()) {
                progress.show(progressText(totals.words, reading, readingFile));
            }
        };
        // With several files, each file's figures as well; its keys are let
        // go once it is read, so only one file's keys are held beside all.
        const bool eachFile = files.size() > 1;
        const auto readFile = [&](const std::string& file) {
            readingFile = file;
            if (!eachFile) {
                return forEachLineOfFile(file, add, problems, &reading);
            }
            fileTotals = std::make_unique<Totals>(coder, options.sameness);
            const bool ok = forEachLineOfFile(file, add, problems, &reading);
            fileTotals->finish();
            if (!ok) {  // a file that could not be read has its message, not figures
                fileTotals.reset();
            }
            perFile.push_back(FileFigures{file, std::move(fileTotals), ok ? "" : problems.last()});
            return ok;
        };
        if (files.empty()) {
            read = readFile("-");
        }
        for (const std::string& file : files) {
            read = readFile(file) || read;
        }
    }
    if (!read) {
        return 2;  // nothing was read: no figures to show
    }
    totals.finish();
    if (options.json) {
        printJson(totals, perFile, model);
    } else {
        printText(totals, perFile, model, options.sameness);
    }
    return problems.any() ? 2 : 0;
}

}  // namespace wordcode::cli
