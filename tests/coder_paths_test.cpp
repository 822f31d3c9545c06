// Every path of the batch coder that this processor runs gives exactly what
// the straightforward walks give, whole texts included (the bytes after each
// NUL stay as the definition leaves them): over every table of the fast path
// tests, on the shuffled word list at capacities from 1 byte to past the
// lanes' longest, on batches of every length around the vector widths, on
// 10 million random codes and on the first and last million codes, in order
// (which the vector paths leave to the portable walks, as they share
// prefixes) and shuffled. Encoding likewise: the shuffled list, words of
// every length around what a lane holds, batches of every length around the
// vector widths, and millions of generated words. A path the processor does
// not run is skipped, and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch_coder.h"
#include "coder_test_support.h"
#include "fast_coder.h"  // kMaxWalkSymbols
#include "guarded_texts.h"
#include "word_coder.h"

namespace wordcode {
namespace {

constexpr CoderPath kPaths[] = {CoderPath::Portable, CoderPath::Avx2, CoderPath::Avx512};

::testing::AssertionResult sameTexts(const BatchCoder& batch, const std::vector<char>& expected,
                                     const std::uint32_t* codes, std::size_t count,
                                     unsigned capacity) {
    std::vector<char> got(expected.size(), kUnwritten);
    batch.decode(codes, count, got.data() + kGuardBytes, capacity);
    return sameGuardedTexts(got, expected, codes, count, capacity);
}

::testing::AssertionResult sameTexts(const BatchCoder& batch, const ContextTable& table,
                                     const std::uint32_t* codes, std::size_t count,
                                     unsigned capacity) {
    return sameTexts(batch, definitionTexts(table, codes, count, capacity), codes, count, capacity);
}

std::vector<std::string> shuffledList() {
    std::ifstream in("/usr/share/dict/american-english");
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        words.push_back(line);
    }
    std::shuffle(words.begin(), words.end(), std::mt19937(1));
    return words;
}

// Each word's code against the definition's, and nothing written past the
// batch; a failure names the first word that differs.
::testing::AssertionResult sameCodes(const BatchCoder& batch, const ContextTable& table,
                                     const std::string* words, std::size_t count) {
    std::vector<const char*> pointers;
    for (std::size_t i = 0; i < count; ++i) {
        pointers.push_back(words[i].c_str());
    }
    constexpr std::uint32_t kUnwrittenCode = 0xDEADBEEF;
    std::vector<std::uint32_t> codes(count + 1, kUnwrittenCode);
    batch.encode(pointers.data(), count, codes.data());
    const WordCoder coder;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t expected = coder.encodeWalk(words[i].c_str(), table).code;
        if (codes[i] != expected) {
            return ::testing::AssertionFailure()
                   << "item " << i << " of " << count << ", " << shown(words[i]) << ": code "
                   << hex(codes[i]) << "; the definition: " << hex(expected);
        }
    }
    if (codes[count] != kUnwrittenCode) {
        return ::testing::AssertionFailure() << "a code written past the batch of " << count;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameCodes(const BatchCoder& batch, const ContextTable& table,
                                     const std::vector<std::string>& words) {
    return sameCodes(batch, table, words.data(), words.size());
}

// Words of every length from 0 to 40 bytes, of any byte but the NUL, most of
// them letters: lanes hold words up to a length and leave longer ones to a
// walk of their own.
std::vector<std::string> wordsOfEveryLength(unsigned seed, std::size_t eachLength) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (std::size_t n = 0; n < eachLength; ++n) {
        for (unsigned length = 0; length <= 40; ++length) {
            std::string word;
            for (unsigned i = 0; i < length; ++i) {
                word += random() % 4 != 0 ? static_cast<char>('a' + random() % 26)
                                          : static_cast<char>(1 + random() % 255);
            }
            words.push_back(word);
        }
    }
    std::shuffle(words.begin(), words.end(), random);
    return words;
}

// Each row's likeliest symbol after the one before, the longest walks a
// table has, cut at every length and with each later byte changed.
std::vector<std::string> likeliestWords(const ContextTable& table) {
    const WordCoder coder;
    std::string longest;
    unsigned row = 0;
    for (unsigned i = 0; i < 80; ++i) {
        longest += static_cast<char>(table[row][0].symbol);
        row = coder.symbolIndexOf(table[row][0].symbol);
    }
    std::vector<std::string> words;
    for (std::size_t length = 0; length <= longest.size(); ++length) {
        words.push_back(longest.substr(0, length));
        for (std::size_t changed = 0; changed < length; changed += 3) {
            std::string word = longest.substr(0, length);
            word[changed] = 'q';
            words.push_back(word);
        }
    }
    std::shuffle(words.begin(), words.end(), std::mt19937(9));
    return words;
}

std::vector<std::uint32_t> shuffledListCodes(const ContextTable& table) {
    const std::vector<std::string> words = shuffledList();
    const WordCoder coder;
    std::vector<std::uint32_t> codes;
    for (const std::string& word : words) {
        codes.push_back(coder.encodeWalk(word.c_str(), table).code);
    }
    return codes;
}

std::vector<std::uint32_t> randomCodes(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> codes(count);
    for (std::uint32_t& code : codes) {
        code = static_cast<std::uint32_t>(random());
    }
    return codes;
}

struct PathCase {
    CoderPath path;
    TableCase table;
};

void PrintTo(const PathCase& tested, std::ostream* out) {
    *out << BatchCoder::decodePathName(tested.path) << "/" << tested.table.name;
}

std::vector<PathCase> pathCases() {
    std::vector<PathCase> cases;
    for (const CoderPath path : kPaths) {
        for (const TableCase& table : tableCases()) {
            cases.push_back({path, table});
        }
    }
    return cases;
}

class CoderPathTest : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        if (!BatchCoder::decodePathRuns(GetParam().path)) {
            GTEST_SKIP() << "this processor does not run the "
                         << BatchCoder::decodePathName(GetParam().path) << " path";
        }
    }

    static const ContextTable& table() { return GetParam().table.table.entries; }

    BatchCoder batch_{table(), GetParam().path};
};

TEST_P(CoderPathTest, TakesThePathAskedFor) {
    EXPECT_EQ(batch_.decodePath(), GetParam().path);
}

TEST_P(CoderPathTest, DecodesTheShuffledListAtEveryCapacity) {
    const std::vector<std::uint32_t> codes = shuffledListCodes(table());
    ASSERT_FALSE(codes.empty()) << "the word list is missing: run tools/install-deps.sh as root";
    for (const unsigned capacity : {0U, 1U, 2U, 3U, 5U, 7U, 8U, 9U, 20U, 64U, 256U, 257U,
                                    kMaxWalkSymbols + 1, 4096U, 4097U}) {
        const std::size_t count = capacity > 300 ? 5000 : codes.size();
        ASSERT_TRUE(sameTexts(batch_, table(), codes.data(), count, capacity));
    }
}

// Every batch length up to past four of the widest vectors' lanes, so that
// the lanes start with some empty, full, and with some left over.
TEST_P(CoderPathTest, DecodesBatchesOfEveryLengthAroundTheVectorWidths) {
    std::vector<std::uint32_t> codes = randomCodes(3, 200);
    const std::vector<std::uint32_t> edges = codesAtFirstAndPairEdges(WordCoder{}, table());
    codes.insert(codes.end(), edges.begin(), edges.end());
    for (const unsigned capacity : {2U, kDecodeCapacity, 300U}) {
        for (std::size_t count = 0; count <= 130; ++count) {
            ASSERT_TRUE(sameTexts(batch_, table(), codes.data() + count % 64, count, capacity));
        }
    }
    ASSERT_TRUE(sameTexts(batch_, table(), codes.data(), codes.size(), kDecodeCapacity));
}

TEST_P(CoderPathTest, EncodesTheShuffledListAndWordsOfEveryLength) {
    const std::vector<std::string> words = shuffledList();
    ASSERT_FALSE(words.empty()) << "the word list is missing: run tools/install-deps.sh as root";
    ASSERT_TRUE(sameCodes(batch_, table(), words));
    ASSERT_TRUE(sameCodes(batch_, table(), wordsOfEveryLength(4, 500)));
    ASSERT_TRUE(sameCodes(batch_, table(), generatedWords(5, 20000, WordShape{3, 30, 50})));
    // Walks that run past what a lane holds, shuffled so that lanes take them.
    std::vector<std::string> longWalks = longWalkWords(WordCoder{}, table(), 7);
    std::shuffle(longWalks.begin(), longWalks.end(), std::mt19937(8));
    ASSERT_TRUE(sameCodes(batch_, table(), longWalks));
    ASSERT_TRUE(sameCodes(batch_, table(), likeliestWords(table())));
}

// Every batch length up to past four of the widest vectors' lanes.
TEST_P(CoderPathTest, EncodesBatchesOfEveryLengthAroundTheVectorWidths) {
    const std::vector<std::string> words = wordsOfEveryLength(6, 10);
    for (std::size_t count = 0; count <= 130; ++count) {
        ASSERT_TRUE(sameCodes(batch_, table(), words.data() + count % 64, count));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CoderPathTest, ::testing::ValuesIn(pathCases()),
                         [](const ::testing::TestParamInfo<PathCase>& tested) {
                             return std::string(BatchCoder::decodePathName(tested.param.path)) +
                                    "_" + tested.param.table.name;
                         });

// The built-in table on many codes, each million decoded once by the
// definition and compared with every path.
class CoderPathManyCodesTest : public ::testing::Test {
protected:
    static void compareEveryPath(const std::vector<std::uint32_t>& codes) {
        const std::vector<char> expected =
            definitionTexts(kContextModel, codes.data(), codes.size(), kDecodeCapacity);
        for (const CoderPath path : kPaths) {
            if (!BatchCoder::decodePathRuns(path)) {
                continue;
            }
            const BatchCoder batch(kContextModel, path);
            ASSERT_TRUE(sameTexts(batch, expected, codes.data(), codes.size(), kDecodeCapacity))
                << BatchCoder::decodePathName(path);
        }
    }
};

constexpr std::size_t kMillion = 1000000;

TEST_F(CoderPathManyCodesTest, DecodesTenMillionRandomCodes) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        compareEveryPath(randomCodes(seed, kMillion));
    }
}

TEST_F(CoderPathManyCodesTest, DecodesTheFirstAndLastMillionCodes) {
    std::vector<std::uint32_t> first(kMillion);
    std::vector<std::uint32_t> last(kMillion);
    for (std::size_t i = 0; i < kMillion; ++i) {
        first[i] = static_cast<std::uint32_t>(i);
        last[i] = static_cast<std::uint32_t>(0xFFFFFFFF - (kMillion - 1) + i);
    }
    compareEveryPath(first);
    compareEveryPath(last);
    // In order they take the walks that reuse shared prefixes; shuffled, the lanes.
    std::shuffle(first.begin(), first.end(), std::mt19937(2));
    std::shuffle(last.begin(), last.end(), std::mt19937(3));
    compareEveryPath(first);
    compareEveryPath(last);
}

TEST_F(CoderPathManyCodesTest, EncodesMillionsOfGeneratedWords) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::vector<std::string> words =
            seed == 1 ? wordsOfEveryLength(seed, kMillion / 41)
                      : generatedWords(seed, kMillion, WordShape{3, 20, 1000});
        for (const CoderPath path : kPaths) {
            if (BatchCoder::decodePathRuns(path)) {
                ASSERT_TRUE(sameCodes(BatchCoder(kContextModel, path), kContextModel, words))
                    << BatchCoder::decodePathName(path);
            }
        }
    }
}

// The sweep's steps: each code of a run decoded after the one before, its
// text encoded again without reading the symbols it shares with that one's.
TEST(SweepStepTest, ConsecutiveCodesDecodeAndEncodeAsTheDefinitionDoes) {
    const WordCoder coder;
    for (const TableCase& tableCase : tableCases()) {
        const ContextTable& table = tableCase.table.entries;
        const auto decoder = std::make_unique<FastDecoder>(coder, table);
        const auto encoder = std::make_unique<FastEncoder>(coder, table);
        for (const std::uint32_t first : {0x00000000U, 0x40000000U, 0x9ABC0000U, 0xFFFE0000U}) {
            bool inStep = false;
            for (std::uint32_t code = first; code - first < 0x10000; ++code) {
                const DecodeWalk walk = decoder->decode(code);
                char text[kMaxWalkSymbols + 1];
                const DecodeWalk expected = coder.decodeWalk(code, text, sizeof text, table);
                ASSERT_EQ(walk.symbols, expected.symbols) << tableCase.name << " " << hex(code);
                ASSERT_STREQ(decoder->text(), text) << tableCase.name << " " << hex(code);
                const unsigned shared = inStep ? decoder->sharedWithLast() : 0;
                ASSERT_EQ(std::strncmp(decoder->text(), text, shared), 0);
                ASSERT_EQ(encoder->encodeAfter(decoder->text(), shared),
                          coder.encodeWalk(text, table).code)
                    << tableCase.name << " " << hex(code);
                inStep = true;
            }
        }
    }
}

TEST(CoderPathChoiceTest, AutomaticTakesAPathThatRuns) {
    EXPECT_TRUE(BatchCoder::decodePathRuns(BatchCoder::decodePathByDefault()));
    EXPECT_NE(BatchCoder::decodePathByDefault(), CoderPath::Automatic);
    EXPECT_EQ(BatchCoder().decodePath(), BatchCoder::decodePathByDefault());
    EXPECT_TRUE(BatchCoder::decodePathRuns(CoderPath::Portable));
    EXPECT_EQ(BatchCoder(kContextModel, CoderPath::Portable).decodePath(), CoderPath::Portable);
}

TEST(CoderPathChoiceTest, AutomaticTakesTheWidestPathThatRuns) {
    const char* asked = std::getenv("WORDCODE_CODER_PATH");
    if (asked != nullptr && *asked != '\0') {
        GTEST_SKIP() << "WORDCODE_CODER_PATH chooses the path";
    }
    const CoderPath widest = BatchCoder::decodePathRuns(CoderPath::Avx512) ? CoderPath::Avx512
                             : BatchCoder::decodePathRuns(CoderPath::Avx2) ? CoderPath::Avx2
                                                                           : CoderPath::Portable;
#if defined(WORDCODE_PORTABLE_CODER)
    EXPECT_EQ(BatchCoder::decodePathByDefault(), CoderPath::Portable);
#else
    EXPECT_EQ(BatchCoder::decodePathByDefault(), widest);
#endif
}

}  // namespace
}  // namespace wordcode
