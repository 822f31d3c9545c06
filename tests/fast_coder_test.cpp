// The fast paths give exactly what the straightforward walks give, over the
// built-in table and over other tables that hold the model's invariants: the
// highest weights the invariants allow, which end walks after one or two
// symbols, the no-data table and pseudo-random ones. The inputs: every code
// of a fixed slice, random codes, runs of consecutive codes, the codes at the
// edges of the intervals of the first two symbols, a real word list in order
// and shuffled, every word of up to three symbols in order, and generated
// words with any bytes, as generated and sorted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coder_test_support.h"
#include "fast_coder.h"
#include "model_check.h"
#include "model_fit.h"
#include "slice_rule.h"
#include "word_coder.h"

namespace wordcode {
namespace {

// Short edits of the word before.
constexpr WordShape kEditedWords{2, 6, 0};

// The slice the sweep test covers too; it holds the code of "a".
constexpr std::uint32_t kSliceFirst = 0x29700000;
constexpr std::uint32_t kSliceLast = 0x29AFFFFF;

// Decode buffers of these sizes, in turn: none, the edge cases of the NUL,
// the report's, and room for the longest walk.
constexpr unsigned kCapacities[] = {0, 1, 2, 3, 4, kDecodeCapacity, kMaxWalkSymbols + 1};

// A decode buffer up to its NUL, or its first size bytes where it holds none.
std::string bufferText(const char* buffer, std::size_t size) {
    return std::string(buffer, std::find(buffer, buffer + size, '\0'));
}

// The fast paths and the definition side by side, over one table that
// outlives them.
class SideBySide {
public:
    explicit SideBySide(const ContextTable& table) : table_(table) {
        coder_.init();
        encoder_ = std::make_unique<FastEncoder>(coder_, table);
        decoder_ = std::make_unique<FastDecoder>(coder_, table);
    }

    // The code, the final width and the symbol count.
    ::testing::AssertionResult sameEncode(const std::string& word) {
        const EncodeWalk expected = coder_.encodeWalk(word.c_str(), table_);
        const std::uint32_t code = encoder_->encode(word.c_str());
        const EncodeWalk got = encoder_->walk();
        if (code == expected.code && got.code == expected.code && got.width == expected.width &&
            got.symbols == expected.symbols) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << shown(word) << ": code " << hex(code) << " (walk " << hex(got.code) << "), width "
               << got.width << ", " << got.symbols << " symbols; the definition: code "
               << hex(expected.code) << ", width " << expected.width << ", " << expected.symbols
               << " symbols";
    }

    // Into a buffer of the capacity: the last character and every byte of the
    // buffer. Then the whole walk, which the decoder keeps for the same code:
    // the last character, the width, the symbol count and the text.
    ::testing::AssertionResult sameDecode(std::uint32_t code, unsigned capacity) {
        char expected[kMaxWalkSymbols + 2];
        char got[kMaxWalkSymbols + 2];
        std::memset(expected, 0x5A, sizeof expected);
        std::memset(got, 0x5A, sizeof got);
        const unsigned char expectedLast = coder_.decode(code, expected, capacity, table_);
        const unsigned char gotLast = decoder_->decode(code, got, capacity);
        if (gotLast != expectedLast || std::memcmp(got, expected, sizeof got) != 0) {
            return ::testing::AssertionFailure()
                   << hex(code) << " into " << capacity
                   << " bytes: " << shown(bufferText(got, capacity + 1)) << ", last "
                   << int{gotLast}
                   << "; the definition: " << shown(bufferText(expected, capacity + 1)) << ", last "
                   << int{expectedLast};
        }
        char text[kMaxWalkSymbols + 1];
        const DecodeWalk walk = coder_.decodeWalk(code, text, sizeof text, table_);
        const DecodeWalk fast = decoder_->decode(code);
        if (fast.last != walk.last || fast.width != walk.width || fast.symbols != walk.symbols ||
            std::strcmp(decoder_->text(), text) != 0) {
            return ::testing::AssertionFailure()
                   << hex(code) << ": " << shown(decoder_->text()) << ", width " << fast.width
                   << ", " << fast.symbols << " symbols; the definition: " << shown(text)
                   << ", width " << walk.width << ", " << walk.symbols << " symbols";
        }
        return ::testing::AssertionSuccess();
    }

    // Each code into the next of the capacities in turn.
    ::testing::AssertionResult sameDecodes(const std::vector<std::uint32_t>& codes) {
        std::size_t turn = 0;
        for (const std::uint32_t code : codes) {
            const unsigned capacity = kCapacities[turn++ % std::size(kCapacities)];
            if (auto result = sameDecode(code, capacity); !result) {
                return result;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Each word encoded, and its code decoded.
    ::testing::AssertionResult sameWords(const std::vector<std::string>& words) {
        std::size_t turn = 0;
        for (const std::string& word : words) {
            if (auto result = sameEncode(word); !result) {
                return result;
            }
            const unsigned capacity = kCapacities[turn++ % std::size(kCapacities)];
            if (auto result = sameDecode(coder_.encodeWalk(word.c_str(), table_).code, capacity);
                !result) {
                return result << " (the code of " << shown(word) << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    const WordCoder& coder() const { return coder_; }
    FastEncoder& encoder() { return *encoder_; }
    FastDecoder& decoder() { return *decoder_; }

private:
    const ContextTable& table_;
    WordCoder coder_;
    std::unique_ptr<FastEncoder> encoder_;
    std::unique_ptr<FastDecoder> decoder_;
};

class FastCoderTest : public ::testing::TestWithParam<TableCase> {
protected:
    static const ContextTable& table() { return GetParam().table.entries; }

    SideBySide paths{table()};
};

std::vector<std::uint32_t> randomCodes(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> codes = {0, 1, 0x3FFFF, 0x40000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int n = 0; n < count; ++n) {
        const auto code = static_cast<std::uint32_t>(random());
        codes.push_back(code);
        codes.push_back(code + 1);  // neighbours share most of their walk
        codes.push_back(code);      // and a repeat shares all of it
    }
    return codes;
}

// The empty word and every word of the alphabet's symbols up to the length,
// each word followed by the words it starts: neighbours share prefixes of
// every length.
void addWordsStarting(const std::string& prefix, unsigned length, std::vector<std::string>& words) {
    words.push_back(prefix);
    if (prefix.size() == length) {
        return;
    }
    static const std::string alphabet = std::string(kPunctSymbols) + kDigitSymbols + kLetterSymbols;
    for (const char symbol : alphabet) {
        addWordsStarting(prefix + symbol, length, words);
    }
}

std::vector<std::string> wordsOfUpTo(unsigned length) {
    std::vector<std::string> words;
    addWordsStarting("", length, words);
    return words;
}

TEST_P(FastCoderTest, TableIsWhatItsCaseSays) {
    const auto fault = checkInvariants(table());
    ASSERT_FALSE(fault) << describe(*fault);
    EXPECT_EQ(!checkLayout(table()), GetParam().laidOut);
    if (GetParam().shortestWalk != 0) {
        // A walk of one or two symbols takes a word of at most two.
        std::uint32_t shortest = kMaxWalkSymbols;
        for (const std::string& word : wordsOfUpTo(2)) {
            shortest = std::min(shortest, paths.coder().encodeWalk(word.c_str(), table()).symbols);
        }
        EXPECT_EQ(shortest, GetParam().shortestWalk);
    }
}

TEST_P(FastCoderTest, EveryWordOfUpToThreeSymbolsInOrder) {
    ASSERT_TRUE(paths.sameWords(wordsOfUpTo(3)));
}

TEST_P(FastCoderTest, GeneratedWordsWithAnyBytesAsGeneratedAndSorted) {
    std::vector<std::string> words = generatedWords(11, 300000, kEditedWords);
    ASSERT_TRUE(paths.sameWords(words));
    std::sort(words.begin(), words.end());
    ASSERT_TRUE(paths.sameWords(words));
}

TEST_P(FastCoderTest, WordListInOrderAndShuffled) {
    std::ifstream in("/usr/share/dict/american-english");
    ASSERT_TRUE(in) << "the word list is missing: run tools/install-deps.sh as root";
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        words.push_back(line);
    }
    ASSERT_TRUE(paths.sameWords(words));
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    ASSERT_TRUE(paths.sameWords(words));
}

TEST_P(FastCoderTest, RandomCodesInAnyOrder) {
    ASSERT_TRUE(paths.sameDecodes(randomCodes(3, 200000)));
}

TEST_P(FastCoderTest, RunsOfConsecutiveCodes) {
    constexpr std::uint32_t kRun = 4096;
    std::vector<std::uint32_t> starts = {0, 0x40000 - kRun / 2, std::uint32_t{0} - kRun};
    std::mt19937 random(7);
    for (int n = 0; n < 64; ++n) {
        starts.push_back(static_cast<std::uint32_t>(random()));
    }
    std::vector<std::uint32_t> codes;
    for (const std::uint32_t start : starts) {
        for (std::uint32_t offset = 0; offset < kRun; ++offset) {
            codes.push_back(start + offset);  // wraps past 2^32 - 1 to 0
        }
    }
    ASSERT_TRUE(paths.sameDecodes(codes));
}

TEST_P(FastCoderTest, CodesAtTheEdgesOfTheFirstAndPairIntervals) {
    const std::vector<std::uint32_t> codes = codesAtFirstAndPairEdges(paths.coder(), table());
    ASSERT_TRUE(paths.sameDecodes(codes));
    // Each decoded text encoded again, in the same order.
    for (const std::uint32_t code : codes) {
        paths.decoder().decode(code);
        ASSERT_TRUE(paths.sameEncode(paths.decoder().text()));
    }
}

TEST_P(FastCoderTest, BufferContractMatchesTheDefinition) {
    for (std::uint32_t code : {0u, 0x297CC832u, 0xFFFFFFFFu, 0x12345678u}) {
        for (unsigned capacity = 0; capacity <= 24; ++capacity) {
            char expected[32];
            char got[32];
            std::memset(expected, 0x5A, sizeof expected);
            std::memset(got, 0x5A, sizeof got);
            EXPECT_EQ(paths.decoder().decode(code, got, capacity),
                      paths.coder().decode(code, expected, capacity, table()));
            EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << code << " " << capacity;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, FastCoderTest, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& tested) {
                             return tested.param.name;
                         });

TEST(FastCoderBuiltInTest, EveryCodeOfTheSliceDecodesAndReencodesAlike) {
    SideBySide paths(kContextModel);
    for (std::uint64_t code = kSliceFirst; code <= kSliceLast; ++code) {
        ASSERT_TRUE(paths.sameDecode(static_cast<std::uint32_t>(code), kDecodeCapacity));
        const std::string text = paths.decoder().text();
        ASSERT_TRUE(paths.sameEncode(text));
        ASSERT_EQ(paths.encoder().encode(text.c_str()), code);
    }
}

}  // namespace
}  // namespace wordcode
