// The search for fit: its fast exact count is the round trip's count, on
// generated tables and words and while single weights change; the search
// never loses a training word, keeps every invariant and the layout, and
// gives the same table on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fit_measure.h"
#include "fit_search.h"
#include "fit_walks.h"
#include "model_fit.h"

namespace wordcode::tools {
namespace {

constexpr char kSymbols[] = " !#$&@0123456789abcdefghijklmnopqrstuvwxyz";

// A table that holds the invariants but leans hard on some pairs, so that
// the words below cost from a few bits to far beyond 32.
void randomTable(std::mt19937& random, ModelTable& table) {
    std::uniform_real_distribution<double> exponent(-2.0, 9.0);
    Transitions transitions;
    for (auto& row : transitions.count) {
        for (double& count : row) {
            count = std::exp(exponent(random));
        }
    }
    fitTable(transitions, kDefaultPseudoCount, table);
}

// Words of 0 to 24 bytes: mostly letters, with spaces where a word's walk
// has them (first, inside, trailing), rarer symbols, capitals and bytes
// outside the alphabet, which the coder normalises.
std::vector<std::string> randomWords(std::mt19937& random, unsigned count) {
    std::vector<std::string> words;
    for (unsigned i = 0; i < count; ++i) {
        std::string word(random() % 25, ' ');
        for (char& c : word) {
            const auto roll = static_cast<unsigned>(random() % 20);
            if (roll < 14) {
                c = static_cast<char>('a' + random() % 26);
            } else if (roll < 16) {
                c = ' ';
            } else if (roll < 18) {
                c = kSymbols[random() % (sizeof kSymbols - 1)];
            } else if (roll < 19) {
                c = static_cast<char>('A' + random() % 26);
            } else {
                c = static_cast<char>(1 + random() % 255);  // any byte but NUL
            }
        }
        words.push_back(word);
    }
    return words;
}

// Pronounceable words of 3 to 14 letters: the kind that a trained table
// packs near the 32-bit threshold.
std::vector<std::string> syllableWords(std::mt19937& random, unsigned count) {
    const std::vector<std::string> onsets = {"b",  "c",  "d",  "f",  "g",  "h",  "l",  "m",
                                             "n",  "p",  "r",  "s",  "t",  "v",  "st", "tr",
                                             "ch", "br", "pl", "gr", "sh", "qu", "x",  "z"};
    const std::vector<std::string> nuclei = {"a", "e", "i", "o", "u", "ea", "ou", "y"};
    const std::vector<std::string> codas = {"", "", "n", "r", "s", "t", "ng", "ck", "x"};
    std::vector<std::string> words;
    for (unsigned i = 0; i < count; ++i) {
        std::string word;
        for (unsigned syllables = 1 + random() % 4; syllables > 0; --syllables) {
            word += onsets[random() % onsets.size()] + nuclei[random() % nuclei.size()] +
                    codas[random() % codas.size()];
        }
        words.push_back(word);
    }
    return words;
}

class FitSearch : public ::testing::Test {
protected:
    void SetUp() override { coder.init(); }

    WordCoder coder;
};

// The built-in table with entry 1 of every row at the largest weight: a
// word that always takes entry 1 costs about half a bit a symbol, so its
// length alone decides whether it fits.
void tiltedTable(ModelTable& table) {
    std::memcpy(&table, &kContextModel, sizeof table);
    for (unsigned r = 1; r < kSymbolCount; ++r) {
        table[r][1].weight = kMaxWeight;
    }
}

// The word of `length` symbols that follows entry 1 from row to row.
std::string firstEntryWord(const WordCoder& coder, const ModelTable& table, unsigned length) {
    std::string word;
    unsigned row = 0;
    while (word.size() < length) {
        word += static_cast<char>(table[row][1].symbol);
        row = coder.symbolIndexOf(table[row][1].symbol);
    }
    return word;
}

TEST_F(FitSearch, EdgeWordsFitExactlyWhenTheyRoundTrip) {
    static ModelTable tilted;
    tiltedTable(tilted);
    ASSERT_FALSE(checkInvariants(tilted).has_value());
    const std::string longest = firstEntryWord(coder, tilted, kDecodeCapacity - 1);
    const std::string tooLong = firstEntryWord(coder, tilted, kDecodeCapacity);
    ASSERT_TRUE(roundTrips(coder, tilted, longest));
    ASSERT_GT(coder.encodeWalk(tooLong.c_str(), tilted).symbols, tooLong.size());
    ASSERT_FALSE(roundTrips(coder, tilted, tooLong));  // the decode buffer's limit alone

    const std::vector<std::string> words = {
        "",
        "   ",
        "a",
        " a",
        "a b",
        longest,
        tooLong,
        longest + "   ",
        firstEntryWord(coder, tilted, 30),
        firstEntryWord(coder, tilted, 9) + " " + firstEntryWord(coder, tilted, 9),
        "abcdefghijklmnopqrs",
        "zzzzzz",
        "qqqqqqq",
        std::string("ab\0cd", 5),  // the coder reads up to the NUL
        "APPLE",
        "caf\xc3\xa9",
    };
    const ModelTable* const tables[] = {&kContextModel, &tilted};
    for (const ModelTable* table : tables) {
        const FitWalks walks(coder, words, *table);
        for (std::uint32_t w = 0; w < words.size(); ++w) {
            EXPECT_EQ(walks.fits(w), roundTrips(coder, *table, words[w])) << '"' << words[w] << '"';
        }
        EXPECT_EQ(walks.fitCount(), measureTable(coder, *table, words).fit);
    }
}

TEST_F(FitSearch, FastCountIsTheRoundTripCountOnRandomTablesAndWords) {
    std::mt19937 random(17);
    static ModelTable table;
    for (int round = 0; round < 12; ++round) {
        randomTable(random, table);
        std::vector<std::string> words = randomWords(random, 1500);
        const std::vector<std::string> pronounceable = syllableWords(random, 1500);
        words.insert(words.end(), pronounceable.begin(), pronounceable.end());
        const FitWalks walks(coder, words, table);
        std::size_t emptySlices = 0;
        for (std::uint32_t w = 0; w < words.size(); ++w) {
            ASSERT_EQ(walks.fits(w), roundTrips(coder, table, words[w])) << '"' << words[w] << '"';
            emptySlices += coder.encodeWalk(words[w].c_str(), table).width == 0 ? 1U : 0U;
        }
        const FitMeasure measure = measureTable(coder, table, words);
        EXPECT_EQ(walks.fitCount(), measure.fit);
        // Both outcomes, and walks that end on an empty slice, are covered.
        EXPECT_GT(measure.fit, words.size() / 10);
        EXPECT_LT(measure.fit, words.size() * 9 / 10);
        EXPECT_GT(emptySlices, 0U);
    }
}

TEST_F(FitSearch, TrialsAndUpdatesFollowTheChangedTable) {
    std::mt19937 random(23);
    static ModelTable table;
    randomTable(random, table);
    std::vector<std::string> words = syllableWords(random, 1500);
    const std::vector<std::string> others = randomWords(random, 1500);
    words.insert(words.end(), others.begin(), others.end());
    FitWalks walks(coder, words, table);
    WeightTable weights = weightsOf(table);
    // Every free entry twice, in random rows.
    unsigned tried = 0;
    while (tried < 78) {
        const unsigned row = 1 + static_cast<unsigned>(random() % 41);
        const unsigned entry = 1 + tried % 39;
        const double factor = std::pow(2.0, std::uniform_real_distribution<double>(-1, 1)(random));
        const std::uint16_t before = table[row][entry].weight;
        const auto after = static_cast<std::uint16_t>(
            std::fmin(std::fmax(std::round(before * factor), kMinWeight), kMaxWeight));
        table[row][entry].weight = after;
        if (after == before || checkRowInvariants(row, table[row])) {
            table[row][entry].weight = before;
            continue;
        }
        ++tried;
        WeightTrial trial{row, entry, weights[row]};
        trial.weights[entry] = after;
        std::vector<bool> touched(words.size(), false);
        for (const std::uint32_t w : walks.touchedBy(row, entry)) {
            touched[w] = true;
            ASSERT_EQ(walks.fitsWith(w, weights, trial), roundTrips(coder, table, words[w]))
                << '"' << words[w] << "\" row " << row << " entry " << entry;
        }
        for (std::uint32_t w = 0; w < words.size(); ++w) {
            if (!touched[w]) {
                ASSERT_EQ(walks.fits(w), roundTrips(coder, table, words[w])) << words[w];
            }
        }
        weights[row][entry] = after;
        walks.update(weights, row, entry);
        ASSERT_EQ(walks.fitCount(), measureTable(coder, table, words).fit);
    }
}

TEST_F(FitSearch, GainsKeepsTheTableSoundAndIgnoresTheThreadCount) {
    std::mt19937 random(29);
    const std::vector<std::string> words = syllableWords(random, 1500);
    Transitions transitions;
    for (const std::string& word : words) {
        addWord(transitions, word, 1.0);
    }
    static ModelTable start;
    fitTable(transitions, kDefaultPseudoCount, start);
    const std::size_t before = measureTable(coder, start, words).fit;

    static ModelTable searched[3];
    const unsigned threadCounts[3] = {1, 2, 5};
    for (unsigned t = 0; t < 3; ++t) {
        std::memcpy(&searched[t], &start, sizeof start);
        SearchSettings settings;
        settings.threads = threadCounts[t];
        std::vector<SearchProgress> reports;
        searchForFit(coder, words, settings, searched[t],
                     [&](const SearchProgress& progress) { reports.push_back(progress); });
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().changes, 0U) << "the last pass changes nothing";
        EXPECT_EQ(reports.back().fit, measureTable(coder, searched[t], words).fit);
        for (std::size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GE(reports[i].fit, reports[i - 1].fit);
        }
        for (const auto& fault : {checkInvariants(searched[t]), checkLayout(searched[t])}) {
            EXPECT_FALSE(fault.has_value()) << describe(*fault);
        }
        EXPECT_EQ(std::memcmp(&searched[t], &searched[0], sizeof start), 0)
            << threadCounts[t] << " threads";
    }
    EXPECT_GT(measureTable(coder, searched[0], words).fit, before);
}

}  // namespace
}  // namespace wordcode::tools
