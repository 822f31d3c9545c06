// stats: how well the words of lists pack, against plain radix packing.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "item_source.h"
#include "terminal.h"
#include "word_analysis.h"

namespace wordcode::cli {

namespace {

// 42^5 < 2^32 < 42^6: plain fixed-radix packing holds five symbols.
constexpr std::size_t kRadixSymbols = 5;
// Bits are kept to a tenth, as shown, in a bounded histogram: memory does not
// grow with the input, and the median is exact for the shown figures.
constexpr std::size_t kTenthsKept = std::size_t{10} * 1024;
constexpr std::size_t kBucketBits = 4;
constexpr std::size_t kBuckets = 16;  // 0 to 64 bits, and one for the rest
constexpr int kBarWidth = 40;

class Progress {
public:
    Progress() : enabled_(isTerminal(2)), start_(Clock::now()), last_(start_) {}

    void tick(std::size_t words) {
        if (!enabled_ || words % 4096 != 0) {
            return;
        }
        const auto now = Clock::now();
        // Only on long inputs, a few times a second.
        if (now - start_ < std::chrono::seconds(1) ||
            now - last_ < std::chrono::milliseconds(250)) {
            return;
        }
        last_ = now;
        shown_ = true;
        std::fprintf(stderr, "\rwordcode: %zu words read", words);
    }

    ~Progress() {
        if (shown_) {
            std::fprintf(stderr, "\r%50s\r", "");
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
};

struct Totals {
    std::size_t words = 0;
    std::size_t fit = 0;
    std::size_t radixFit = 0;
    std::size_t emptyLines = 0;
    double bits = 0;
    std::vector<std::size_t> tenths = std::vector<std::size_t>(kTenthsKept + 1, 0);
    std::size_t buckets[kBuckets + 1] = {};
    std::string longestFit;

    void add(const WordCoder& coder, const WordAnalysis& analysis, std::string_view word) {
        ++words;
        if (analysis.fits) {
            ++fit;
            if (word.size() > longestFit.size()) {
                longestFit = word;
            }
        }
        std::string normal = normalizedWord(coder, word);
        while (!normal.empty() && normal.back() == ' ') {
            normal.pop_back();  // trailing spaces are radix padding too
        }
        if (normal.size() <= kRadixSymbols) {
            ++radixFit;
        }
        bits += analysis.bits;
        const double tenth = std::round(analysis.bits * 10.0);
        ++tenths[tenth < kTenthsKept ? static_cast<std::size_t>(tenth) : kTenthsKept];
        const auto bucket = static_cast<std::size_t>(analysis.bits / kBucketBits);
        ++buckets[bucket < kBuckets ? bucket : kBuckets];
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
        for (std::size_t t = 0; t <= kTenthsKept; ++t) {
            seen += tenths[t];
            if (seen >= middle) {
                return static_cast<double>(t) / 10.0;
            }
        }
        return static_cast<double>(kTenthsKept) / 10.0;
    }
};

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;  // bytes above 127 pass as they are; word lists are UTF-8
        }
    }
    return out + "\"";
}

void printJson(const Totals& totals) {
    std::printf(
        "{\"words\": %zu, \"fit\": %zu, \"fit_percent\": %.2f, \"mean_bits\": %.2f, "
        "\"median_bits\": %.1f, \"radix_fit\": %zu, \"radix_fit_percent\": %.2f, "
        "\"longest_fit\": %s, \"empty_lines\": %zu, \"histogram\": [",
        totals.words, totals.fit, totals.percent(totals.fit), totals.meanBits(),
        totals.medianBits(), totals.radixFit, totals.percent(totals.radixFit),
        jsonString(totals.longestFit).c_str(), totals.emptyLines);
    for (std::size_t b = 0; b <= kBuckets; ++b) {
        std::printf("%s{\"from_bits\": %zu, \"words\": %zu}", b == 0 ? "" : ", ", b * kBucketBits,
                    totals.buckets[b]);
    }
    std::printf("]}\n");
}

void printText(const Totals& totals) {
    std::printf("words:          %zu\n", totals.words);
    std::printf("round-trip:     %zu (%.2f %%)\n", totals.fit, totals.percent(totals.fit));
    std::printf("radix packing:  %zu (%.2f %%), five symbols in 32 bits\n", totals.radixFit,
                totals.percent(totals.radixFit));
    std::printf("mean bits:      %.2f\n", totals.meanBits());
    std::printf("median bits:    %.1f\n", totals.medianBits());
    std::printf("longest fit:    %s\n",
                totals.longestFit.empty() ? "(none)" : totals.longestFit.c_str());
    if (totals.emptyLines > 0) {
        std::printf("empty lines:    %zu, not counted as words\n", totals.emptyLines);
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
                    std::string(bar, '#').c_str(), b == 32 / kBucketBits - 1 ? "  <- 32 bits" : "");
    }
}

}  // namespace

int runStats(const WordCoder& coder, const std::vector<std::string>& files, bool json) {
    const WordAnalyser analyser(coder);
    Problems problems;
    Totals totals;
    bool read = false;
    {
        Progress progress;
        const ItemHandler add = [&](std::string_view word, const std::string&) {
            if (word.empty()) {
                ++totals.emptyLines;  // a blank line in a list is not a word
                return;
            }
            totals.add(coder, analyser.analyse(word, false), word);
            progress.tick(totals.words);
        };
        if (files.empty()) {
            read = forEachLineOfFile("-", add, problems);
        }
        for (const std::string& file : files) {
            read = forEachLineOfFile(file, add, problems) || read;
        }
    }
    if (!read) {
        return 2;  // nothing was read: no figures to show
    }
    if (json) {
        printJson(totals);
    } else {
        printText(totals);
    }
    return problems.any() ? 2 : 0;
}

}  // namespace wordcode::cli
