#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "word_coder.h"

namespace wordcode::tools {
namespace {

// FNV-1a, 32 bits, written out byte by byte: the reference the library's
// fingerprint is held to.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t hash = 2166136261U;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return hash;
}

// Symbol, weight's low byte, weight's high byte, entry after entry, row after row.
std::string serialise(const ContextTable& table) {
    std::string bytes;
    for (const auto& row : table) {
        for (const ModelEntry& entry : row) {
            const unsigned weight = entry.weight;
            bytes += static_cast<char>(entry.symbol);
            bytes += static_cast<char>(weight & 0xFFU);
            bytes += static_cast<char>(weight >> 8U);
        }
    }
    return bytes;
}

TEST(ModelFingerprint, ReferenceGivesTheKnownFnv1aVectors) {
    EXPECT_EQ(fnv1a(""), 2166136261U);
    EXPECT_EQ(fnv1a("a"), 0xE40C292CU);
    EXPECT_EQ(fnv1a("foobar"), 0xBF9CF968U);
}

TEST(ModelFingerprint, IsFnv1aOfEachSymbolAndWeightInRowAndEntryOrder) {
    const std::string bytes = serialise(kContextModel);
    ASSERT_EQ(bytes.size(), kSymbolCount * kSymbolCount * 3);
    EXPECT_EQ(modelFingerprint(kContextModel), fnv1a(bytes));
}

TEST(ModelFingerprint, ChangesWithAnyWeightOrTheOrderOfEntries) {
    const std::pair<const char*, std::function<void(ContextTable&)>> changes[] = {
        {"first weight + 1", [](ContextTable& t) { ++t[0][0].weight; }},
        {"high byte only", [](ContextTable& t) { t[17][23].weight ^= 0x0100U; }},
        {"last weight - 1",
         [](ContextTable& t) { --t[kSymbolCount - 1][kSymbolCount - 1].weight; }},
        {"two neighbours swapped", [](ContextTable& t) { std::swap(t[7][3], t[7][4]); }},
        {"first and last swapped", [](ContextTable& t) { std::swap(t[30][1], t[30][41]); }},
        {"symbols swapped, weights kept",
         [](ContextTable& t) { std::swap(t[12][5].symbol, t[12][9].symbol); }},
    };
    const std::uint32_t builtIn = modelFingerprint(kContextModel);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        static ContextTable table;
        std::memcpy(&table, &kContextModel, sizeof table);
        change(table);
        ASSERT_NE(std::memcmp(&table, &kContextModel, sizeof table), 0);
        EXPECT_NE(modelFingerprint(table), builtIn);
        EXPECT_EQ(modelFingerprint(table), fnv1a(serialise(table)));
    }
}

}  // namespace
}  // namespace wordcode::tools
