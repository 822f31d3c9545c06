// The fit: counting, pooling under the fixed order, capping and rounding
// keep every invariant on any counts, and stay faithful to the counts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "alphabet.h"
#include "model_fit.h"
#include "model_layout.h"

namespace wordcode::tools {
namespace {

TEST(ModelFit, CountsAWordAsTheCoderCodesIt) {
    Transitions transitions;
    addWord(transitions, "ab", 2.0);
    const unsigned a = indexOfSymbol('a');
    const unsigned b = indexOfSymbol('b');
    EXPECT_EQ(transitions.count[0][a], 2.0);  // after the space that starts it
    EXPECT_EQ(transitions.count[a][b], 2.0);
    EXPECT_EQ(transitions.count[b][0], 2.0);  // the space that ends it
    double total = 0;
    for (const auto& row : transitions.count) {
        for (double count : row) {
            total += count;
        }
    }
    EXPECT_EQ(total, 6.0);
}

TEST(ModelFit, PoolsAdjacentViolatorsAndTheLastTwoEntries) {
    double counts[kSymbolCount] = {};
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        counts[j] = 100.0 - j;  // already decreasing
    }
    counts[5] = 10;   // a violator: entries 5 and 6 pool, then 4 to 6 ...
    counts[41] = 90;  // ... and the last entry lifts the pool of 40 and 41 and more
    double probabilities[kSymbolCount];
    poolRow(counts, 0.25, probabilities);
    double total = 0;
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        total += probabilities[j];
        if (j > 1) {
            EXPECT_LE(probabilities[j], probabilities[j - 1] * (1 + 1e-12)) << j;
        }
    }
    EXPECT_NEAR(total, 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(probabilities[40], probabilities[41]);
    EXPECT_DOUBLE_EQ(probabilities[5], probabilities[6]);  // pooled
    // Entries before any violation keep their counts' proportions.
    EXPECT_NEAR(probabilities[1] / probabilities[2], 99.0 / 98.0, 1e-12);
}

TEST(ModelFit, FollowsTheCountsWhereTheOrderAllowsIt) {
    // Counts that decrease along every row's order: the fitted
    // probabilities are the counts' shares, up to the rounding of weights.
    Transitions transitions;
    for (unsigned r = 1; r < kSymbolCount; ++r) {
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            const unsigned next = indexOfSymbol(kRowLayouts[r].order[j - 1]);
            transitions.count[r][next] = 10000.0 * std::pow(0.8, j) + (j >= 40 ? 0 : 1);
        }
        const unsigned last = indexOfSymbol(kRowLayouts[r].order[39]);
        transitions.count[r][indexOfSymbol(kRowLayouts[r].order[40])] = transitions.count[r][last];
    }
    static ModelTable table;
    fitTable(transitions, 0.0, table);
    for (unsigned r = 1; r < kSymbolCount; ++r) {
        double probabilities[kSymbolCount];
        unconditionalProbabilities(table[r], probabilities);
        double total = 0;
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            total += transitions.count[r][indexOfSymbol(kRowLayouts[r].order[j - 1])];
        }
        const double rest = 1.0 - kRowLayouts[r].spaceWeight / 32768.0;
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            const double expected =
                rest * transitions.count[r][indexOfSymbol(kRowLayouts[r].order[j - 1])] / total;
            EXPECT_NEAR(probabilities[j] / expected, 1.0, 0.01) << "row " << r << " entry " << j;
        }
    }
}

TEST(ModelFit, CapsACertainSymbolAndSpreadsTheRest) {
    Transitions transitions;
    const unsigned q = indexOfSymbol('q');
    transitions.count[q][indexOfSymbol(kRowLayouts[q].order[0])] = 1e6;  // "u" after "q"
    static ModelTable table;
    fitTable(transitions, kDefaultPseudoCount, table);
    EXPECT_EQ(table[q][1].symbol, 'u');
    EXPECT_EQ(table[q][1].weight, kMaxWeight);
    const auto fault = checkInvariants(table);
    EXPECT_FALSE(fault) << describe(*fault);
}

// Counts of every shape: empty rows, single huge counts, sparse random
// ones, counts against the order; the fitted table always holds.
TEST(ModelFit, AnyCountsGiveATableThatHoldsEveryInvariant) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 400; ++trial) {
        Transitions transitions;
        const unsigned shape = static_cast<unsigned>(trial) % 4;
        for (unsigned r = 0; r < kSymbolCount; ++r) {
            for (unsigned s = 0; s < kSymbolCount; ++s) {
                const unsigned roll = static_cast<unsigned>(random()) % 100;
                double count = 0;
                if (shape == 0) {
                    count = roll < 5 ? static_cast<double>(random() % 30) : 0;  // little data
                } else if (shape == 1) {
                    count =
                        std::pow(10.0, static_cast<double>(random() % 70) / 10.0);  // heavy tails
                } else if (shape == 2) {
                    count = roll < 2 ? 1e7 : roll < 30 ? static_cast<double>(random() % 5) : 0;
                } else {
                    count = static_cast<double>(s);  // rising against most orders
                }
                transitions.count[r][s] = count;
            }
        }
        const double pseudo = trial % 3 == 0 ? 0.01 : kDefaultPseudoCount;
        static ModelTable table;
        fitTable(transitions, pseudo, table);
        const auto fault = checkInvariants(table);
        ASSERT_FALSE(fault) << "trial " << trial << ": " << describe(*fault);
        const auto layout = checkLayout(table);
        ASSERT_FALSE(layout) << "trial " << trial << ": " << describe(*layout);
    }
}

TEST(ModelFit, RoundingDoesNotDriftIntoTheLastEntries) {
    // A row whose first entries take almost everything: rounded one by one
    // the drift would dwarf the last entries' tiny share.
    double target[kSymbolCount] = {};
    const double space = 300.0 / 32768;
    double tail = 1.0 - space;
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        target[j] = j < 20 ? tail * 0.3 : 0;
        tail -= target[j];
    }
    for (unsigned j = 20; j < kSymbolCount; ++j) {
        target[j] = tail / 22;
    }
    std::uint16_t weights[kSymbolCount];
    roundRow(target, 300, weights);
    ModelEntry row[kSymbolCount];
    for (unsigned j = 0; j < kSymbolCount; ++j) {
        row[j] = ModelEntry{0, weights[j]};
    }
    double probabilities[kSymbolCount];
    unconditionalProbabilities(row, probabilities);
    EXPECT_NEAR(probabilities[41] / target[41], 1.0, 0.002);
    EXPECT_NEAR(probabilities[40] / target[40], 1.0, 0.002);
}

}  // namespace
}  // namespace wordcode::tools
