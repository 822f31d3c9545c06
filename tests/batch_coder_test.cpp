// The batch coder gives exactly what the straightforward walks give, over
// the tables the fast paths are held to: batches of every length from 0 to
// past the stack block, and batches larger than a heap block; words of any
// bytes and length, as generated and sorted (sorted blocks take the path
// that keeps their order), words whose walks share more symbols than a
// sort key holds, duplicates; every capacity from 0 to 24 with guard bytes
// on either side of the texts; random, adjacent and repeated codes and the
// codes at the edges of the first two symbols' intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch_coder.h"
#include "coder_test_support.h"
#include "fast_coder.h"  // kMaxWalkSymbols
#include "guarded_texts.h"
#include "word_coder.h"

namespace wordcode {
namespace {

// Edits of the word before, empty words and now and then one far longer than any walk.
constexpr WordShape kEditedWords{3, 8, 50};

// Bytes filled in before each decode on either side of the texts, and in
// every byte the definition leaves alone.
constexpr unsigned kLargestCapacity = 24;

// Batches up to this length are checked at every length: past the stack
// block of 256 items into the heap's.
constexpr std::size_t kLongestShortBatch = 300;

class BatchCoderTest : public ::testing::TestWithParam<TableCase> {
protected:
    static const ContextTable& table() { return GetParam().table.entries; }

    // Each word's code against the definition's; a failure names the first
    // word that differs.
    ::testing::AssertionResult sameCodes(const std::string* words, std::size_t count) const {
        std::vector<const char*> pointers;
        for (std::size_t i = 0; i < count; ++i) {
            pointers.push_back(words[i].c_str());
        }
        std::vector<std::uint32_t> codes(count + 1, 0xDEADBEEF);
        batch_.encode(pointers.data(), count, codes.data());
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t expected = coder_.encodeWalk(words[i].c_str(), table()).code;
            if (codes[i] != expected) {
                return ::testing::AssertionFailure()
                       << "item " << i << " of " << count << ", " << shown(words[i]) << ": code "
                       << hex(codes[i]) << "; the definition: " << hex(expected);
            }
        }
        if (codes[count] != 0xDEADBEEF) {
            return ::testing::AssertionFailure() << "a code written past the batch of " << count;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult sameCodes(const std::vector<std::string>& words) const {
        return sameCodes(words.data(), words.size());
    }

    // Every byte of the texts and of the guards on either side against what
    // the definition writes into each item's place; a failure names the
    // first item that differs.
    ::testing::AssertionResult sameTexts(const std::uint32_t* codes, std::size_t count,
                                         unsigned capacity) const {
        const std::vector<char> expected = definitionTexts(table(), codes, count, capacity);
        std::vector<char> got(expected.size(), kUnwritten);
        batch_.decode(codes, count, got.data() + kGuardBytes, capacity);
        return sameGuardedTexts(got, expected, codes, count, capacity);
    }

    ::testing::AssertionResult sameTexts(const std::vector<std::uint32_t>& codes,
                                         unsigned capacity) const {
        return sameTexts(codes.data(), codes.size(), capacity);
    }

    std::vector<std::uint32_t> codesOf(const std::vector<std::string>& words) const {
        std::vector<std::uint32_t> codes;
        for (const std::string& word : words) {
            codes.push_back(coder_.encodeWalk(word.c_str(), table()).code);
        }
        return codes;
    }

    WordCoder coder_;
    BatchCoder batch_{table()};
};

std::vector<std::string> wordList() {
    std::ifstream in("/usr/share/dict/american-english");
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        words.push_back(line);
    }
    return words;
}

// Random codes, each followed by its neighbour and by itself again; then
// runs of consecutive codes; then the ends of the code space.
std::vector<std::uint32_t> mixedCodes(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> codes = {0, 1, 0x3FFFF, 0x40000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    while (codes.size() < count) {
        const auto code = static_cast<std::uint32_t>(random());
        if (random() % 8 == 0) {
            for (std::uint32_t offset = 0; offset < 64; ++offset) {
                codes.push_back(code + offset);  // wraps past 2^32 - 1 to 0
            }
        } else {
            codes.insert(codes.end(), {code, code + 1, code});
        }
    }
    codes.resize(count);
    return codes;
}

TEST_P(BatchCoderTest, EncodesBatchesOfEveryLength) {
    std::vector<std::string> words = generatedWords(3, 4000, kEditedWords);
    ASSERT_TRUE(sameCodes(nullptr, 0));
    for (std::size_t count = 0; count <= kLongestShortBatch; ++count) {
        ASSERT_TRUE(sameCodes(words.data() + count * 7 % 1000, count));
    }
    std::sort(words.begin(), words.end());
    for (std::size_t count = 0; count <= kLongestShortBatch; ++count) {
        ASSERT_TRUE(sameCodes(words.data() + count * 11 % 1000, count));
    }
}

TEST_P(BatchCoderTest, EncodesWordsWhoseWalksShareMoreThanTheSortKey) {
    std::vector<std::string> words = longWalkWords(coder_, table(), 5);
    ASSERT_TRUE(sameCodes(words));
    std::sort(words.begin(), words.end());
    ASSERT_TRUE(sameCodes(words));
    for (std::size_t count = 1; count <= kLongestShortBatch; count += 13) {
        ASSERT_TRUE(sameCodes(words.data(), count));
    }
}

TEST_P(BatchCoderTest, EncodesLargeBatchesAcrossBlocks) {
    std::vector<std::string> words = wordList();
    ASSERT_FALSE(words.empty()) << "the word list is missing: run tools/install-deps.sh as root";
    ASSERT_TRUE(sameCodes(words));
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    ASSERT_TRUE(sameCodes(words));
    std::vector<std::string> generated = generatedWords(7, 150000, kEditedWords);
    ASSERT_TRUE(sameCodes(generated));
    std::sort(generated.begin(), generated.end());
    ASSERT_TRUE(sameCodes(generated));
}

TEST_P(BatchCoderTest, DecodesBatchesOfEveryLengthIntoEveryCapacity) {
    const std::vector<std::uint32_t> codes = mixedCodes(9, 4000);
    ASSERT_TRUE(sameTexts(nullptr, 0, kDecodeCapacity));
    for (std::size_t count = 0; count <= kLongestShortBatch; ++count) {
        const auto capacity = static_cast<unsigned>(count % (kLargestCapacity + 1));
        ASSERT_TRUE(sameTexts(codes.data() + count * 7 % 1000, count, capacity));
    }
    for (const std::size_t count : {1U, 2U, 255U, 256U, 257U, 1000U}) {
        for (unsigned capacity = 0; capacity <= kLargestCapacity; ++capacity) {
            ASSERT_TRUE(sameTexts(codes.data(), count, capacity));
        }
    }
}

TEST_P(BatchCoderTest, DecodesCodesAtTheEdgesOfTheFirstAndPairIntervals) {
    std::vector<std::uint32_t> codes = codesAtFirstAndPairEdges(coder_, table());
    for (unsigned capacity = 0; capacity <= kLargestCapacity; ++capacity) {
        ASSERT_TRUE(sameTexts(codes, capacity));
    }
    ASSERT_TRUE(sameTexts(codes, kMaxWalkSymbols + 1));
    std::sort(codes.begin(), codes.end());
    ASSERT_TRUE(sameTexts(codes, kDecodeCapacity));
}

TEST_P(BatchCoderTest, DecodesLargeBatchesAcrossBlocks) {
    std::vector<std::uint32_t> codes = mixedCodes(13, 200000);
    ASSERT_TRUE(sameTexts(codes, kDecodeCapacity));
    ASSERT_TRUE(sameTexts(codes, 3));
    std::sort(codes.begin(), codes.end());
    ASSERT_TRUE(sameTexts(codes, kDecodeCapacity));
    std::vector<std::string> words = wordList();
    ASSERT_TRUE(sameTexts(codesOf(words), kDecodeCapacity));
    std::shuffle(words.begin(), words.end(), std::mt19937(5));
    ASSERT_TRUE(sameTexts(codesOf(words), kLargestCapacity));
}

TEST_P(BatchCoderTest, DecodedTextsEncodeAsTheDefinitionDoes) {
    const std::vector<std::uint32_t> codes = mixedCodes(17, 20000);
    std::vector<char> texts(codes.size() * (kMaxWalkSymbols + 1));
    batch_.decode(codes.data(), codes.size(), texts.data(), kMaxWalkSymbols + 1);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        words.emplace_back(texts.data() + i * (kMaxWalkSymbols + 1));
    }
    ASSERT_TRUE(sameCodes(words));
}

INSTANTIATE_TEST_SUITE_P(Tables, BatchCoderTest, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& tested) {
                             return tested.param.name;
                         });

TEST(BatchCoderBuiltInTest, CodesWithTheBuiltInTableByDefault) {
    const BatchCoder batch;
    const WordCoder coder;
    const char* const words[] = {"apple", "", "Zebra's", "\xC3\xA9t\xC3\xA9"};
    std::uint32_t codes[std::size(words)] = {};
    batch.encode(words, std::size(words), codes);
    char texts[std::size(words) * kDecodeCapacity];
    batch.decode(codes, std::size(words), texts, kDecodeCapacity);
    for (std::size_t i = 0; i < std::size(words); ++i) {
        EXPECT_EQ(codes[i], coder.encode(words[i])) << shown(words[i]);
        char text[kDecodeCapacity];
        coder.decode(codes[i], text, sizeof text);
        EXPECT_STREQ(texts + i * kDecodeCapacity, text) << shown(words[i]);
    }
    EXPECT_EQ(codes[0], 0x305C7C6BU);
}

TEST(BatchCoderBuiltInTest, AMovedCoderCodesAsBefore) {
    BatchCoder first;
    BatchCoder second(std::move(first));
    BatchCoder third(highestWeightsTable(1).entries);
    third = std::move(second);
    const char* const word = "apple";
    std::uint32_t code = 0;
    third.encode(&word, 1, &code);
    EXPECT_EQ(code, 0x305C7C6BU);
}

// One coder, shared by threads that each code a batch of their own.
TEST(BatchCoderBuiltInTest, OneCoderServesManyThreadsAtOnce) {
    const BatchCoder batch;
    const WordCoder coder;
    std::vector<std::string> words = wordList();
    ASSERT_FALSE(words.empty()) << "the word list is missing: run tools/install-deps.sh as root";
    std::shuffle(words.begin(), words.end(), std::mt19937(1));
    std::vector<const char*> pointers;
    std::vector<std::uint32_t> expected;
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
        expected.push_back(coder.encode(word.c_str()));
    }
    constexpr unsigned kThreads = 4;
    std::vector<std::vector<std::uint32_t>> codes(kThreads,
                                                  std::vector<std::uint32_t>(words.size()));
    std::vector<std::vector<char>> texts(kThreads,
                                         std::vector<char>(words.size() * kDecodeCapacity));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            batch.encode(pointers.data(), pointers.size(), codes[t].data());
            batch.decode(expected.data(), expected.size(), texts[t].data(), kDecodeCapacity);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (unsigned t = 0; t < kThreads; ++t) {
        EXPECT_EQ(codes[t], expected) << "thread " << t;
        for (std::size_t i = 0; i < words.size(); ++i) {
            char text[kDecodeCapacity];
            coder.decode(expected[i], text, sizeof text);
            ASSERT_STREQ(texts[t].data() + i * kDecodeCapacity, text) << "thread " << t;
        }
    }
}

}  // namespace
}  // namespace wordcode
