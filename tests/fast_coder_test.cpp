// The fast paths give exactly what the straightforward walks give: on every
// code of a fixed slice, on random codes, on a real word list in order and
// shuffled, and on generated words with any bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fast_coder.h"
#include "word_coder.h"

namespace wordcode {
namespace {

// The slice the sweep test covers too; it holds the code of "a".
constexpr std::uint32_t kSliceFirst = 0x29700000;
constexpr std::uint32_t kSliceLast = 0x29AFFFFF;

class FastCoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        coder.init();
        encoder = std::make_unique<FastEncoder>(coder);
        decoder = std::make_unique<FastDecoder>(coder);
    }

    void expectSameDecode(std::uint32_t code) {
        char text[kMaxWalkSymbols + 1];
        const DecodeWalk expected = coder.decodeWalk(code, text, sizeof text, kContextModel);
        const DecodeWalk got = decoder->decode(code);
        ASSERT_EQ(got.last, expected.last) << std::hex << code;
        ASSERT_EQ(got.width, expected.width) << std::hex << code;
        ASSERT_EQ(got.symbols, expected.symbols) << std::hex << code;
        ASSERT_STREQ(decoder->text(), text) << std::hex << code;
    }

    void expectSameEncode(const std::string& word) {
        ASSERT_EQ(encoder->encode(word.c_str()), coder.encode(word.c_str())) << '"' << word << '"';
    }

    WordCoder coder;
    std::unique_ptr<FastEncoder> encoder;
    std::unique_ptr<FastDecoder> decoder;
};

TEST_F(FastCoderTest, EveryCodeOfTheSliceDecodesAndReencodesAlike) {
    for (std::uint64_t code = kSliceFirst; code <= kSliceLast; ++code) {
        expectSameDecode(static_cast<std::uint32_t>(code));
        const std::string text = decoder->text();
        expectSameEncode(text);
        ASSERT_EQ(encoder->encode(text.c_str()), code);
    }
}

TEST_F(FastCoderTest, RandomCodesInAnyOrder) {
    std::mt19937 random(3);
    std::vector<std::uint32_t> codes = {0, 1, 0x3FFFF, 0x40000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int n = 0; n < 200000; ++n) {
        const auto code = static_cast<std::uint32_t>(random());
        codes.push_back(code);
        codes.push_back(code + 1);  // neighbours share most of their walk
        codes.push_back(code);      // and a repeat shares all of it
    }
    for (std::uint32_t code : codes) {
        expectSameDecode(code);
    }
}

TEST_F(FastCoderTest, BufferContractMatchesTheDefinition) {
    for (std::uint32_t code : {0u, 0x297CC832u, 0xFFFFFFFFu, 0x12345678u}) {
        for (unsigned capacity = 0; capacity <= 24; ++capacity) {
            char expected[32];
            char got[32];
            std::memset(expected, 0x5A, sizeof expected);
            std::memset(got, 0x5A, sizeof got);
            EXPECT_EQ(decoder->decode(code, got, capacity), coder.decode(code, expected, capacity));
            EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << code << " " << capacity;
        }
    }
}

TEST_F(FastCoderTest, WordListInOrderAndShuffled) {
    std::ifstream in("/usr/share/dict/american-english");
    ASSERT_TRUE(in) << "the word list is missing: run tools/install-deps.sh as root";
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        words.push_back(line);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& word : words) {
            expectSameEncode(word);
            expectSameDecode(coder.encode(word.c_str()));
        }
        std::shuffle(words.begin(), words.end(), std::mt19937(5));
    }
}

TEST_F(FastCoderTest, GeneratedWordsWithAnyBytes) {
    std::mt19937 random(11);
    std::string previous;
    for (int n = 0; n < 300000; ++n) {
        // Often an edit of the word before, so that walks share prefixes of every length.
        std::string word = random() % 2 == 0 ? previous : std::string();
        if (!word.empty() && random() % 2 == 0) {
            word.resize(random() % word.size());
        }
        const unsigned extra = static_cast<unsigned>(random() % 6);
        for (unsigned i = 0; i < extra; ++i) {
            const unsigned roll = static_cast<unsigned>(random() % 10);
            word += roll < 7 ? static_cast<char>('a' + random() % 26)
                             : static_cast<char>(1 + random() % 255);  // any byte but NUL
        }
        expectSameEncode(word);
        previous = word;
    }
}

}  // namespace
}  // namespace wordcode
