// The model check passes the committed table and names the row, entry and
// invariant of every kind of fault.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cpp_source.h"
#include "model_check.h"
#include "model_fit.h"

namespace wordcode::tools {
namespace {

TEST(ModelCheck, CommittedTableHoldsEveryInvariantAndTheLayout) {
    const auto invariants = checkInvariants(kContextModel);
    // An empty optional means no fault. The message after << is evaluated only on failure, when
    // there is a fault to dereference.
    EXPECT_FALSE(invariants) << describe(*invariants);
    const auto layout = checkLayout(kContextModel);
    EXPECT_FALSE(layout) << describe(*layout);
}

TEST(ModelCheck, NoDataTableHoldsEveryInvariant) {
    static ModelTable table;
    fillNoDataTable(table);
    EXPECT_FALSE(checkInvariants(table));
    EXPECT_FALSE(checkLayout(table));
}

// One change to a valid table and the place where the check must report it. That place can differ
// from the changed one: starving entry 39 is reported at entry 40.
struct Breakage {
    const char* name;
    std::function<void(ModelTable&)> breakTable;
    unsigned row;
    unsigned entry;
    Invariant invariant;
};

TEST(ModelCheck, NamesTheFaultOfEveryBrokenInvariant) {
    // Most cases sit right at a limit or leave the other rules intact. Swapping the symbols of
    // entries 0 and 4 keeps the permutation, so only the space's place is wrong; 16383 is one
    // short of half of 32768. For a symbol held twice, the later entry is the one named.
    const Breakage breakages[] = {
        {"symbol twice", [](ModelTable& t) { t[7][20].symbol = t[7][5].symbol; }, 7, 20,
         Invariant::Permutation},
        {"not a symbol", [](ModelTable& t) { t[3][9].symbol = 'A'; }, 3, 9, Invariant::Permutation},
        {"space not first", [](ModelTable& t) { std::swap(t[12][0].symbol, t[12][4].symbol); }, 12,
         0, Invariant::SpaceFirst},
        {"entry 40 not one half", [](ModelTable& t) { t[30][40].weight = 16383; }, 30, 40,
         Invariant::LastEntries},
        {"entry 41 not certain", [](ModelTable& t) { t[41][41].weight = 0; }, 41, 41,
         Invariant::LastEntries},
        {"weight below 2", [](ModelTable& t) { t[16][0].weight = 1; }, 16, 0,
         Invariant::WeightBounds},
        {"weight above 27541", [](ModelTable& t) { t[20][39].weight = 27542; }, 20, 39,
         Invariant::WeightBounds},
        // In the no-data rows entry 1 weighs 799; raising entry 2 makes it
        // more likely than entry 1 by far more than 0.2 %.
        {"order broken", [](ModelTable& t) { t[25][2].weight = 1000; }, 25, 2,
         Invariant::DecreasingOrder},
        // Entry 41 takes the rest: starving entry 39 leaves too much for 40 and 41.
        {"tail too likely", [](ModelTable& t) { t[25][39].weight = 2; }, 25, 40,
         Invariant::DecreasingOrder},
    };
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.name);
        // The static table outlives each round, so it is refilled before the next change;
        // otherwise an earlier fault could be reported in place of the new one.
        static ModelTable table;
        fillNoDataTable(table);
        b.breakTable(table);
        const auto fault = checkInvariants(table);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->row, b.row);
        EXPECT_EQ(fault->entry, b.entry);
        EXPECT_EQ(fault->invariant, b.invariant);
        // The text must carry the invariant's number, taken from the enum's value, so renumbering
        // the enum changes what users read.
        const std::string text = describe(*fault);
        EXPECT_NE(text.find("row " + std::to_string(b.row)), std::string::npos) << text;
        EXPECT_NE(text.find("entry " + std::to_string(b.entry)), std::string::npos) << text;
        EXPECT_NE(text.find("invariant " + std::to_string(static_cast<unsigned>(b.invariant))),
                  std::string::npos)
            << text;
    }
}

TEST(ModelCheck, OrderToleranceIsTwoTenthsOfAPercent) {
    // The largest weight of entry 2 that keeps it within 0.2 % of entry 1
    // passes; one more fails.
    static ModelTable table;
    fillNoDataTable(table);
    ModelEntry(&row)[kSymbolCount] = table[9];
    double probabilities[kSymbolCount];
    unconditionalProbabilities(row, probabilities);
    // An entry's weight is its share, in 32768ths, of what the entries before it leave. Dividing
    // entry 1's probability by its share gives what was left before it, and subtracting that
    // probability gives what is left for entry 2. With entry 1 at 799 the limit is 799 * 1.002 /
    // (1 - 799 / 32768), about 820.6, so the cast rounds down to 820, which passes, and 821 fails.
    const double limit = probabilities[1] * (1.0 + kOrderTolerance);
    const double remainingAfterOne =
        probabilities[1] / (row[1].weight / 32768.0) - probabilities[1];
    const auto largestAllowed = static_cast<std::uint16_t>(limit / remainingAfterOne * 32768.0);
    row[2].weight = largestAllowed;
    // The entries after it only get less likely when entry 2 grows.
    const auto within = checkInvariants(table);
    EXPECT_FALSE(within) << describe(*within);
    row[2].weight = static_cast<std::uint16_t>(largestAllowed + 1);
    const auto beyond = checkInvariants(table);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->entry, 2u);
    EXPECT_EQ(beyond->invariant, Invariant::DecreasingOrder);
}

TEST(ModelCheck, LayoutFaultsNameTheChangedPart) {
    struct Case {
        const char* name;
        std::function<void(ModelTable&)> change;
        unsigned row;
        unsigned entry;
    };
    // Swapping whole entries 3 and 4 moves symbols and weights together, and the first of the two
    // is named. Weights elsewhere in rows 1 to 41 are not tried, as the layout leaves most of them
    // free.
    const Case cases[] = {
        {"space weight", [](ModelTable& t) { t[5][0].weight = 57; }, 5, 0},
        {"order", [](ModelTable& t) { std::swap(t[22][3], t[22][4]); }, 22, 3},
        {"row 0 weight", [](ModelTable& t) { t[0][17].weight = 3973; }, 0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static ModelTable table;
        fillNoDataTable(table);
        c.change(table);
        // Calls checkLayout alone, so an invariant that the same change may break cannot be
        // reported first.
        const auto fault = checkLayout(table);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->row, c.row);
        EXPECT_EQ(fault->entry, c.entry);
        EXPECT_EQ(fault->invariant, Invariant::FixedLayout);
    }
}

}  // namespace
}  // namespace wordcode::tools
