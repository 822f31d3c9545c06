// Round-trip properties over many generated words and codes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "word_coder.h"

namespace wordcode {
namespace {

// Bytes given to decode for its text, the terminating NUL included.
constexpr std::size_t kBigCapacity = 512;

// Both tests encode and decode through this fixture. GoogleTest builds a new one for each test, so
// no coder state passes from one to the other.
class RoundTripProperty : public ::testing::Test {
protected:
    void SetUp() override { coder.init(); }

    // The decoded text in full; the buffer is far longer than any text.
    std::string decodeFully(std::uint32_t code, unsigned char* result = nullptr) const {
        char text[kBigCapacity];
        const unsigned char last = coder.decode(code, text, kBigCapacity);
        if (result != nullptr) {
            *result = last;
        }
        // The copy ends at the first NUL, so the length checked below is that of the terminated
        // text.
        const std::string decoded = text;
        // A text of 511 characters and its NUL would fill the buffer, which is also how a cut text
        // would look. Only lengths up to 510 are therefore accepted as complete.
        EXPECT_LT(decoded.size(), kBigCapacity - 1) << "decoded text may have been cut";
        return decoded;
    }

    WordCoder coder;
};

// The test's own model of what the coder makes of a byte: capitals become small letters ('Q', 81,
// becomes 'q', 113), symbols of the alphabet stay, and everything else, such as '.', becomes a
// space.
char normal(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
        return static_cast<char>(byte + 32);
    }
    // strchr also finds the terminating NUL of its string, so byte 0 counts as a symbol here; the
    // return line rules it out.
    const bool symbol = std::strchr(" !#$&@", byte) != nullptr || (byte >= '0' && byte <= '9') ||
                        (byte >= 'a' && byte <= 'z');
    return byte != 0 && symbol ? c : ' ';
}

// Makes words of 0 to 13 bytes. About 3 in 100 are arbitrary bytes, 57 come from the first 13
// letters of kCommon, and 40 from all of it, including '.' and '-', which normal() turns into
// spaces.
std::string randomWord(std::mt19937& random) {
    static constexpr char kCommon[] = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLU0123456789!#$&@ .-";
    std::string word(static_cast<unsigned>(random()) % 14, ' ');
    for (char& c : word) {
        const unsigned roll = static_cast<unsigned>(random()) % 100;
        if (roll < 3) {
            c = static_cast<char>(1 + static_cast<unsigned>(random()) % 255);  // any byte but NUL
        } else if (roll < 60) {
            c = kCommon[static_cast<unsigned>(random()) %
                        13];  // mostly frequent letters, so that many words fit
        } else {
            // Subtracting 1 leaves out the literal's terminator: a NUL inside the word would end
            // it early at c_str().
            c = kCommon[static_cast<unsigned>(random()) % (sizeof kCommon - 1)];
        }
    }
    return word;
}

TEST_F(RoundTripProperty, WordsComeBackUpToWhereTheirIntervalRanOut) {
    // The fixed seed gives the same words on each run, so a failure can be repeated.
    std::mt19937 random(20261220);
    unsigned fitted = 0;
    for (int n = 0; n < 100000; ++n) {
        const std::string word = randomWord(random);
        std::string normalised = word;
        for (char& c : normalised) {
            c = normal(c);
        }
        const std::uint32_t code = coder.encode(word.c_str());
        const std::string decoded = decodeFully(code);
        // Also keeps decoded.size() - 1 below from wrapping around.
        ASSERT_FALSE(decoded.empty());
        SCOPED_TRACE(testing::Message() << '"' << word << "\" -> \"" << decoded << '"');
        // Strictly longer is needed: with four symbols in and four out, the last may differ, so
        // that case goes to the other branch and only three are compared.
        if (decoded.size() > normalised.size()) {
            // The interval outlived the word: the word and only padding come back.
            ++fitted;
            ASSERT_EQ(decoded.substr(0, normalised.size()), normalised);
            ASSERT_EQ(decoded.find_first_not_of(' ', normalised.size()), std::string::npos);
            // compare gets the word as generated, not normalised, so it must ignore case, replaced
            // bytes and trailing padding.
            ASSERT_EQ(coder.compare(word.c_str(), decoded.c_str()), 0);
        } else {
            // It ran out inside the word: every symbol but the last is exact.
            const std::size_t exact = decoded.size() - 1;
            ASSERT_EQ(decoded.substr(0, exact), normalised.substr(0, exact));
        }
    }
    EXPECT_GT(fitted, 10000u) << "the generator should make many words that fit";
}

// The opposite direction: a code is decoded, and the text, padding included, must encode to that
// same code.
TEST_F(RoundTripProperty, EveryCodeDecodesAndReencodesToItself) {
    std::mt19937 random(42);
    // A failed ASSERT returns only from this lambda, so the remaining codes are still checked.
    auto check = [&](std::uint32_t code) {
        unsigned char last = 0;
        const std::string decoded = decodeFully(code, &last);
        SCOPED_TRACE(testing::Message() << std::hex << code << " -> \"" << decoded << '"');
        ASSERT_GE(decoded.size(), 1u);
        // decode returns the last symbol it wrote, which must agree with the text.
        ASSERT_EQ(static_cast<unsigned char>(decoded.back()), last);
        for (char c : decoded) {
            ASSERT_NE(coder.symbolClassOf(static_cast<unsigned char>(c)),
                      SymbolClass::NotInAlphabet);
        }
        ASSERT_EQ(coder.encode(decoded.c_str()), code);
    };
    // Both ends of the 32-bit range, both sides of its middle, and 0x00040000 with the code just
    // below it.
    for (std::uint32_t code : {0x00000000u, 0x00000001u, 0x0003FFFFu, 0x00040000u, 0x7FFFFFFFu,
                               0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        check(code);
    }
    for (int n = 0; n < 200000; ++n) {
        check(static_cast<std::uint32_t>(random()));
    }
}

}  // namespace
}  // namespace wordcode
