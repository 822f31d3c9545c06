#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "file_contents.h"
#include "model_writer.h"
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

// Symbol, weight's low byte, weight's high byte, entry after entry, row after
// row.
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

std::string hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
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

TEST(ModelFingerprint, CommittedModelStatesItsFingerprintInItsHeader) {
    const std::string text = readFile(CONTEXT_MODEL_PATH);
    const std::string_view label = "\n// Fingerprint: ";
    const std::size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, text.find("\n#include"));
    EXPECT_EQ(text.substr(at + label.size(), 9), hex8(modelFingerprint(kContextModel)) + "\n");
}

TEST(ModelFingerprint, BuiltInModelNamesTheListItWasTrainedOn) {
    ASSERT_NE(kContextModelTrainedOn[0], nullptr);
    EXPECT_STREQ(kContextModelTrainedOn[0], "/usr/share/dict/american-english");
    EXPECT_EQ(kContextModelTrainedOn[1], nullptr);
}

TEST(ModelWriter, HeaderEndsWithTheTablesFingerprint) {
    static ModelTable table;
    fillNoDataTable(table);
    const std::string text = renderContextModel(table, {"first", "", "last"}, {});
    const std::string expected =
        "// Generated file: do not edit by hand.\n// "
        "first\n//\n// last\n// Fingerprint: " +
        hex8(modelFingerprint(table)) + "\n#include ";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("= {nullptr};\n"), std::string::npos);
}

TEST(ModelWriter, WritesEachTrainingPathAsALiteralOfExactlyItsBytes) {
    static ModelTable table;
    fillNoDataTable(table);
    const std::string text =
        renderContextModel(table, {},
                           {"/plain/path", "quote\"back\\slash", "tab\tnew\nline",
                            std::string("\x01") + "7", "\x7F\xC3\xA9", "what?\?=/"});
    // An octal escape takes at most three digits, so "\0017" is byte 1, then '7'.
    const std::string expected =
        R"(extern const char* const kContextModelTrainedOn[] = {"/plain/path", )"
        R"("quote\"back\\slash", "tab\011new\012line", "\0017", "\177\303\251", )"
        R"("what\?\?=/", nullptr};)"
        "\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 400);
}

}  // namespace
}  // namespace wordcode::tools
