#include "fit_walks.h"

#include <algorithm>
#include <utility>

#include "normalization.h"
#include "slice_rule.h"

namespace wordcode::tools {

namespace {

// Symbols past this many never reach the report's decode buffer.
constexpr unsigned kLongestFit = kDecodeCapacity - 1;

using EntryTable = std::array<std::array<std::uint8_t, kSymbolCount>, kSymbolCount>;

// entries[row][symbol index]: where the symbol stands in the row.
EntryTable entriesOf(const WordCoder& coder, const ModelTable& table) {
    EntryTable entries{};
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        for (unsigned j = 0; j < kSymbolCount; ++j) {
            entries[r][coder.symbolIndexOf(table[r][j].symbol)] = static_cast<std::uint8_t>(j);
        }
    }
    return entries;
}

// The word's symbol indexes as the encoder reads it: up to its NUL, normalised.
std::vector<std::uint8_t> symbolsOf(const WordCoder& coder, const std::string& word) {
    std::vector<std::uint8_t> symbols;
    for (const char c : word) {
        if (c == '\0') {
            break;
        }
        symbols.push_back(
            coder.symbolIndexOf(normalizedByte(coder, static_cast<unsigned char>(c))));
    }
    while (!symbols.empty() && symbols.back() == 0) {
        symbols.pop_back();  // trailing spaces: the padding would code them anyway
    }
    return symbols;
}

}  // namespace

WeightTable weightsOf(const ModelTable& table) {
    WeightTable weights{};
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        for (unsigned j = 0; j < kSymbolCount; ++j) {
            weights[r][j] = table[r][j].weight;
        }
    }
    return weights;
}

std::uint64_t widthAfter(const RowWeights& weights, unsigned entry, std::uint64_t width) {
    // As the encoder: every tested entry before this one takes its slice
    // of what is left, and the last entry keeps the rest.
    const unsigned before = std::min(entry, kTestedEntries);
    for (unsigned j = 0; j < before; ++j) {
        width -= sliceOf(width, weights[j]);
    }
    return entry < kTestedEntries ? sliceOf(width, weights[entry]) : width;
}

FitWalks::FitWalks(const WordCoder& coder, std::span<const std::string> list,
                   const ModelTable& table) {
    const EntryTable entries = entriesOf(coder, table);
    const WeightTable weights = weightsOf(table);
    words.reserve(list.size());
    for (const std::string& text : list) {
        const std::vector<std::uint8_t> symbols = symbolsOf(coder, text);
        const auto first = static_cast<std::uint32_t>(widths.size());
        if (symbols.size() > kLongestFit) {
            words.push_back(Word{first, 0, false});  // never fits, never walked
            continue;
        }
        Word word{first, static_cast<std::uint8_t>(symbols.size()), true};
        std::uint8_t previous = 0;  // the space before every word
        for (const std::uint8_t symbol : symbols) {
            stepRows.push_back(previous);
            stepEntries.push_back(entries[previous][symbol]);
            widths.push_back(0);
            previous = symbol;
        }
        stepRows.push_back(0);  // the slot for the width after the last step
        stepEntries.push_back(0);
        widths.push_back(0);
        widths[first] = kFullWidth;
        word.fits = walk(word, 0, weights);
        fitting += word.fits ? 1 : 0;
        words.push_back(word);
    }
    indexRows();
}

void FitWalks::indexRows() {
    std::array<std::vector<std::pair<std::uint8_t, std::uint32_t>>, kSymbolCount> byEntry;
    for (std::uint32_t w = 0; w < words.size(); ++w) {
        std::array<std::uint8_t, kSymbolCount> latest{};
        for (unsigned s = 0; s < words[w].length; ++s) {
            const unsigned step = words[w].first + s;
            latest[stepRows[step]] = std::max(latest[stepRows[step]], stepEntries[step]);
        }
        for (unsigned r = 0; r < kSymbolCount; ++r) {
            // Entry 0, the space, keeps its fixed weight: it touches nothing.
            if (latest[r] > 0) {
                byEntry[r].emplace_back(latest[r], w);
            }
        }
    }
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        std::stable_sort(byEntry[r].begin(), byEntry[r].end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        rowWords[r].clear();
        touchedFrom[r].fill(0);
        for (const auto& [entry, w] : byEntry[r]) {
            rowWords[r].push_back(w);
            for (unsigned j = 0; j <= entry; ++j) {
                ++touchedFrom[r][j];
            }
        }
    }
}

std::span<const std::uint32_t> FitWalks::touchedBy(unsigned row, unsigned entry) const {
    return {rowWords[row].data(), touchedFrom[row][entry]};
}

unsigned FitWalks::firstTouched(const Word& word, unsigned row, unsigned entry) const {
    unsigned s = 0;
    while (s < word.length &&
           (stepRows[word.first + s] != row || stepEntries[word.first + s] < entry)) {
        ++s;
    }
    return s;
}

Response FitWalks::response(std::uint32_t word, unsigned row, unsigned entry) const {
    bool atEntry = false;
    bool later = false;
    for (unsigned s = 0; s < words[word].length; ++s) {
        const unsigned step = words[word].first + s;
        if (stepRows[step] == row) {
            atEntry = atEntry || stepEntries[step] == entry;
            later = later || stepEntries[step] > entry;
        }
    }
    if (atEntry && later) {
        return Response::Mixed;
    }
    return atEntry ? Response::Rising : Response::Falling;
}

bool FitWalks::fitsWith(std::uint32_t word, const WeightTable& weights,
                        const WeightTrial& trial) const {
    const Word& w = words[word];
    // Steps before the first touched one keep their widths.
    unsigned s = firstTouched(w, trial.row, trial.entry);
    std::uint64_t width = widths[w.first + s];
    for (; s < w.length; ++s) {
        if (width < 2) {
            return false;  // the walk ends before the word's last symbol
        }
        const unsigned row = stepRows[w.first + s];
        width = widthAfter(row == trial.row ? trial.weights : weights[row],
                           stepEntries[w.first + s], width);
    }
    return width >= 1;
}

bool FitWalks::walk(const Word& word, unsigned from, const WeightTable& weights) {
    std::uint64_t width = widths[word.first + from];
    for (unsigned s = from; s < word.length; ++s) {
        // Once below 2 the walk has ended; later steps keep that width, so
        // that a walk resumed there still sees the end.
        if (width >= 2) {
            width =
                widthAfter(weights[stepRows[word.first + s]], stepEntries[word.first + s], width);
        }
        widths[word.first + s + 1] = width;
    }
    if (word.length == 0) {
        return true;
    }
    return widths[word.first + word.length - 1] >= 2 && width >= 1;
}

void FitWalks::update(const WeightTable& weights, unsigned row, unsigned entry) {
    for (const std::uint32_t w : touchedBy(row, entry)) {
        Word& word = words[w];
        const bool before = word.fits;
        word.fits = walk(word, firstTouched(word, row, entry), weights);
        if (word.fits != before) {
            fitting = word.fits ? fitting + 1 : fitting - 1;
        }
    }
}

}  // namespace wordcode::tools
