// The coder's fixed results, its tables and normalisation, the decode
// buffer contract and the match check.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "slice_rule.h"
#include "word_coder.h"

namespace wordcode {
namespace {

// Pins the coder down by exact numbers: a word becomes a 32-bit code, the code decodes to the
// word's normal form padded with spaces, and the comparison answers 0 for a match and 1 for a
// mismatch. The fixture runs init before each of its tests, while the tests of construction use a
// coder that was never given it. The expected codes and widths follow from the weights in
// kContextModel and from the order of the entries in its rows, so a change to either changes them.
// The slice rule is tested by itself, since encoding and decoding both rest on it.
class CoderTest : public ::testing::Test {
protected:
    void SetUp() override { coder.init(); }

    // The string ends at the decoded NUL, so the padding spaces stay in the result and the
    // expected texts must spell them out.
    std::string decoded(std::uint32_t code) const {
        char text[512];
        coder.decode(code, text, sizeof text);
        return text;
    }

    WordCoder coder;
};

TEST_F(CoderTest, FixedCodesOfTheSpaceRow) {
    struct Case {
        const char* word;
        std::uint32_t code;
        const char* text;
    };
    // The space is the first entry of its row, so the empty word adds nothing to the code; its
    // widths go 4294967296, 262144, 16, 1, one space a step, which gives three spaces. "s" is the
    // second entry, so its code is just the slice it passes over: 262144, or 0x00040000.
    for (const Case& c : {Case{"", 0x00000000, "   "}, Case{"s", 0x00040000, "s   "},
                          Case{"a", 0x297CC832, "a   "}, Case{"A", 0x297CC832, "a   "}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(coder.encode(c.word), c.code);
        EXPECT_EQ(decoded(c.code), c.text);
    }
    char text[8];
    EXPECT_EQ(coder.decode(0, text, sizeof text), ' ');
}

TEST_F(CoderTest, WalkOfTheWordA) {
    // The slices of the space, "s" and "l" in the row of the space add up to the code.
    std::uint64_t width = kFullWidth;
    std::uint64_t low = 0;
    const std::uint64_t expectedSlices[] = {262144, 434870352, 260911074};
    const std::uint64_t expectedLeft[] = {4294705152, 3859834800, 3598923726};
    for (unsigned entry = 0; entry < 3; ++entry) {
        // Each slice is cut from what the entries before it left, not from the full width, so the
        // order of the entries counts. The first step leaves 4294967296 - 262144 = 4294705152, and
        // the second slice is a share of that.
        const std::uint64_t slice = sliceOf(width, kContextModel[0][entry].weight);
        EXPECT_EQ(slice, expectedSlices[entry]);
        low += slice;
        width -= slice;
        EXPECT_EQ(width, expectedLeft[entry]);
    }
    // 262144 + 434870352 + 260911074 = 696043570, which is 0x297CC832, the code expected for "a"
    // elsewhere in these tests.
    EXPECT_EQ(low, 696043570u);
    EXPECT_EQ(kContextModel[0][3].symbol, 'a');
    width = sliceOf(width, kContextModel[0][3].weight);
    EXPECT_EQ(width, 228337476u);
    // Then the space in the row of "a" and two spaces in the row of the space.
    width = sliceOf(width, kContextModel[coder.symbolIndexOf('a')][0].weight);
    EXPECT_EQ(width, 2215921u);
    width = sliceOf(width, kContextModel[0][0].weight);
    EXPECT_EQ(width, 135u);
    width = sliceOf(width, kContextModel[0][0].weight);
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(coder.encode("a"), low);
}

TEST(SliceRule, EdgesOfTheWidth) {
    EXPECT_EQ(sliceOf(1, 2), 0u);  // at width 1 every slice is 0
    EXPECT_EQ(sliceOf(1, 27541), 0u);
    EXPECT_EQ(sliceOf(2, 2), 1u);  // rounded down to 0, then raised to 1
    EXPECT_EQ(sliceOf(2, 16384), 1u);
    EXPECT_EQ(sliceOf(3, 27541), 2u);  // floor(3 * 0.84) = 2
    EXPECT_EQ(sliceOf(kFullWidth, 16384), kFullWidth / 2);
    // The largest weight still leaves one part in 32768 of the width, here 131072, for the entries
    // after it.
    EXPECT_EQ(sliceOf(kFullWidth, 32767), kFullWidth - (kFullWidth >> 15));
    // From width 2 up, a slice is at least 1 and leaves at least 1. Without the lower bound a
    // symbol could have no code of its own; without the upper one nothing would be left for the
    // rest of the row.
    for (std::uint64_t width = 2; width < 200; ++width) {
        for (const std::uint16_t weight :
             {std::uint16_t{2}, std::uint16_t{100}, std::uint16_t{16384}, std::uint16_t{27541},
              std::uint16_t{32767}}) {
            const std::uint64_t slice = sliceOf(width, weight);
            EXPECT_GE(slice, 1u);
            EXPECT_LE(slice, width - 1);
        }
    }
}

TEST_F(CoderTest, InitBuildsTheAlphabetTables) {
    struct Case {
        unsigned char byte;
        unsigned index;
        SymbolClass symbolClass;
    };
    // Index 0 belongs to the space but is also what bytes outside the alphabet get, so only the
    // class tells them apart. Capitals count as outside here: these tables do not fold case.
    for (const Case& c :
         {Case{' ', 0, SymbolClass::Punct}, Case{'!', 1, SymbolClass::Punct},
          Case{'@', 5, SymbolClass::Punct}, Case{'0', 6, SymbolClass::Digit},
          Case{'9', 15, SymbolClass::Digit}, Case{'a', 16, SymbolClass::Letter},
          Case{'z', 41, SymbolClass::Letter}, Case{'A', 0, SymbolClass::NotInAlphabet},
          Case{'%', 0, SymbolClass::NotInAlphabet}, Case{0, 0, SymbolClass::NotInAlphabet},
          Case{201, 0, SymbolClass::NotInAlphabet}}) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(coder.symbolIndexOf(c.byte), c.index);
        EXPECT_EQ(coder.symbolClassOf(c.byte), c.symbolClass);
    }
    // Exactly the 42 symbols are in the alphabet, with distinct indices.
    std::array<int, kSymbolCount> seen{};
    unsigned inAlphabet = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        // Bytes outside the alphabet must be left out of the count, or their index 0 would be
        // added to that of the space. With 42 bytes counted and each index seen once, the indices
        // are exactly 0 to 41.
        if (coder.symbolClassOf(b) != SymbolClass::NotInAlphabet) {
            ++inAlphabet;
            ++seen[coder.symbolIndexOf(b)];
        }
    }
    EXPECT_EQ(inAlphabet, kSymbolCount);
    for (int count : seen) {
        EXPECT_EQ(count, 1);
    }
    // A second init rebuilds the same tables.
    WordCoder again = coder;
    again.init();
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        EXPECT_EQ(again.symbolIndexOf(b), coder.symbolIndexOf(b));
        EXPECT_EQ(again.symbolClassOf(b), coder.symbolClassOf(b));
    }
}

// Construction alone builds the tables: they are there in a constant expression.
constexpr WordCoder kConstantCoder;
constexpr unsigned bytesInTheAlphabet(const WordCoder& coder) {
    unsigned count = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (coder.symbolClassOf(static_cast<unsigned char>(byte)) != SymbolClass::NotInAlphabet) {
            ++count;
        }
    }
    return count;
}
// This fails the build rather than a test run, and no init is involved, so the constructor has to
// stay usable at compile time.
static_assert(bytesInTheAlphabet(kConstantCoder) == kSymbolCount);
static_assert(kConstantCoder.symbolIndexOf(' ') == 0 &&
              kConstantCoder.symbolClassOf(' ') == SymbolClass::Punct);
static_assert(kConstantCoder.symbolIndexOf('@') == 5 &&
              kConstantCoder.symbolClassOf('@') == SymbolClass::Punct);
static_assert(kConstantCoder.symbolIndexOf('0') == 6 &&
              kConstantCoder.symbolClassOf('9') == SymbolClass::Digit);
static_assert(kConstantCoder.symbolIndexOf('a') == 16 && kConstantCoder.symbolIndexOf('z') == 41 &&
              kConstantCoder.symbolClassOf('z') == SymbolClass::Letter);
static_assert(kConstantCoder.symbolIndexOf('A') == 0 &&
              kConstantCoder.symbolClassOf('A') == SymbolClass::NotInAlphabet);

// An automatic object is not zeroed beforehand, so these results can only be relied on if the
// constructor itself fills the tables.
TEST(WordCoderWithoutInit, CodesFromConstruction) {
    WordCoder fresh;  // automatic storage, never given init
    struct Case {
        const char* word;
        std::uint32_t code;
    };
    for (const Case& c : {Case{"a", 0x297CC832}, Case{"", 0x00000000}, Case{"s", 0x00040000}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(fresh.encode(c.word), c.code);
    }
    char text[kDecodeCapacity];
    fresh.decode(0x297CC832, text, sizeof text);
    EXPECT_STREQ(text, "a   ");
    EXPECT_EQ(fresh.compare("a", "b"), 1);
    EXPECT_EQ(fresh.compare("a", "a   "), 0);
}

TEST(WordCoderWithoutInit, InitAnyNumberOfTimesChangesNothing) {
    const WordCoder fresh;
    WordCoder twice;
    twice.init();
    twice.init();
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        SCOPED_TRACE(byte);
        EXPECT_EQ(twice.symbolIndexOf(b), fresh.symbolIndexOf(b));
        EXPECT_EQ(twice.symbolClassOf(b), fresh.symbolClassOf(b));
    }
    EXPECT_EQ(twice.encode("a"), std::uint32_t{0x297CC832});
}

// The normalisation rule, written out independently of the coder.
char expectedNormal(unsigned char byte) {
    // Folding has to come before the alphabet check, as capitals are not in the alphabet: 'Q' is
    // 81, and 81 + 32 = 113 is 'q'.
    if (byte >= 'A' && byte <= 'Z') {
        byte = static_cast<unsigned char>(byte + 32);
    }
    // strchr also finds the terminating NUL of its string, so byte 0 would pass as a member; the
    // return line therefore rules it out separately.
    const bool inAlphabet = std::strchr(" !#$&@", byte) != nullptr ||
                            (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z');
    return byte != 0 && inAlphabet ? static_cast<char>(byte) : ' ';
}

TEST_F(CoderTest, NormalisationOfEveryByte) {
    EXPECT_EQ(expectedNormal('Q'), 'q');
    EXPECT_EQ(expectedNormal('['), ' ');
    EXPECT_EQ(expectedNormal('{'), ' ');
    EXPECT_EQ(expectedNormal('@'), '@');
    EXPECT_EQ(expectedNormal(201), ' ');
    // Byte 0 is left out because it would end the word.
    for (unsigned byte = 1; byte < 256; ++byte) {
        // The 'y' after the tested byte keeps it inside the word. At the end, a byte that
        // normalises to the space would be lost in the padding, and a wrong mapping could go
        // unseen.
        const char word[] = {'x', static_cast<char>(byte), 'y', '\0'};
        const char normal[] = {'x', expectedNormal(static_cast<unsigned char>(byte)), 'y', '\0'};
        SCOPED_TRACE(byte);
        EXPECT_EQ(coder.encode(word), coder.encode(normal));
        EXPECT_EQ(coder.compare(word, normal), 0);
        // The replacement must differ from the normal form in every round, so 'k' stands in when
        // that form is itself 'q', as for 'Q' and 'q'.
        const char other[] = {'x', normal[1] == 'q' ? 'k' : 'q', 'y', '\0'};
        EXPECT_EQ(coder.compare(word, other), 1);
    }
}

TEST_F(CoderTest, EncodeFoldsCaseAndOutsideCharacters) {
    EXPECT_EQ(coder.encode("NETWORK"), coder.encode("network"));
    EXPECT_EQ(coder.encode("a.b"), coder.encode("a b"));
    EXPECT_EQ(coder.encode("a%b"), coder.encode("a b"));
    // Trailing spaces are the padding the coder adds anyway.
    EXPECT_EQ(coder.encode("ab "), coder.encode("ab"));
    EXPECT_EQ(coder.encode("ab..."), coder.encode("ab"));
}

TEST_F(CoderTest, LastEntryOfARowIsCodedByTheRemainder) {
    const unsigned rowOfA = coder.symbolIndexOf('a');
    // The entry at index kTestedEntries has no slice computed for it: it gets whatever width the
    // others left. If '!' were no longer there, the rest of the test would not reach that case, so
    // it stops here.
    ASSERT_EQ(kContextModel[rowOfA][kTestedEntries].symbol, '!');
    EXPECT_EQ(decoded(coder.encode("a!")).substr(0, 2), "a!");
    EXPECT_EQ(coder.compare("a!", decoded(coder.encode("a!")).c_str()), 0);
}

// Neither the NUL nor any of the 42 symbols has this value, so a write of either over a guard byte
// shows.
constexpr unsigned char kGuard = 0xA5;

// decode into a buffer of the given capacity between guard bytes, and check
// the contract against the full text.
void checkCapacity(const WordCoder& coder, std::uint32_t code, unsigned capacity) {
    char full[512];
    const unsigned char fullResult = coder.decode(code, full, sizeof full);
    const std::size_t length = std::strlen(full);
    // A text that filled the buffer might have been cut, and would be no measure for the smaller
    // capacities.
    ASSERT_LT(length, sizeof full - 1);

    constexpr unsigned kGuardBytes = 8;
    // The capacity may be at most 64, as the guard after the buffer starts right behind it and
    // must still lie within this array.
    unsigned char memory[kGuardBytes + 64 + kGuardBytes];
    std::memset(memory, kGuard, sizeof memory);
    char* out = reinterpret_cast<char*>(memory + kGuardBytes);
    const unsigned char result = coder.decode(code, out, capacity);
    SCOPED_TRACE(testing::Message()
                 << "code " << std::hex << code << std::dec << " capacity " << capacity);
    // The return value does not depend on how much of the text fits, even when nothing is stored.
    EXPECT_EQ(result, fullResult);
    for (unsigned i = 0; i < kGuardBytes; ++i) {
        EXPECT_EQ(memory[i], kGuard) << "before the buffer";
        EXPECT_EQ(memory[kGuardBytes + capacity + i], kGuard) << "after the buffer";
    }
    // A capacity of 1 would have room for the NUL alone, yet not even that is written. Returning
    // here also keeps capacity - 1 below from wrapping around at 0.
    if (capacity <= 1) {
        for (unsigned i = 0; i < capacity; ++i) {
            EXPECT_EQ(memory[kGuardBytes + i], kGuard) << "nothing is written";
        }
        return;
    }
    // The capacity includes the NUL. For the four characters of "a   ", capacity 3 stores two and
    // puts the NUL at index 2; capacity 20 stores all four, with the NUL at index 4 and bytes 5 to
    // 19 untouched.
    const std::size_t stored = std::min<std::size_t>(length, capacity - 1);
    EXPECT_EQ(std::string(out, stored), std::string(full, stored));
    EXPECT_EQ(out[stored], '\0');
    for (std::size_t i = stored + 1; i < capacity; ++i) {
        EXPECT_EQ(memory[kGuardBytes + i], kGuard) << "after the NUL at " << i;
    }
}

TEST_F(CoderTest, DecodeBufferContract) {
    const std::uint32_t codes[] = {0x00000000, 0x297CC832, 0x12345678,
                                   0x7FFFFFFF, 0xFFFFFFFF, coder.encode("harmonics")};
    for (std::uint32_t code : codes) {
        for (unsigned capacity : {0u, 1u, 2u, 19u, 20u, 21u}) {
            checkCapacity(coder, code, capacity);
        }
        // Every capacity around the text's length, so that truncation is covered.
        const std::size_t length = decoded(code).size();
        // The text first fits whole at length + 1, so the range covers every cut, the exact fit
        // and one byte to spare.
        for (unsigned capacity = 0; capacity <= length + 2; ++capacity) {
            checkCapacity(coder, code, capacity);
        }
    }
}

TEST_F(CoderTest, MatchCheck) {
    struct Case {
        const char* word;
        const char* decoded;
        int result;
    };
    // The two sides are treated differently past the shorter one's end. Left-over bytes of the
    // word are normalised first, so "abc.%" matches "abc"; left-over bytes of the decoded text
    // must be real spaces, so "abc" does not match "abc.". Where both have a byte, both are
    // normalised.
    const Case cases[] = {
        {"", "", 0},
        {"", " ", 0},
        {"", "   ", 0},
        {"", "a", 1},
        {"abc", "abc", 0},
        {"abc", "abc  ", 0},
        {"ABC", "abc", 0},
        {"abc", "ab", 1},
        {"abc", "abcd", 1},
        {"abc", "abc d", 1},
        {"abc", "abc #", 1},
        {"abc", "abc%", 1},
        {"abc", "abc.", 1},
        {"a.c", "a c", 0},
        {"a%c", "a c  ", 0},
        {"a.c", "a.c", 0},  // both normalise to the space
        {"abc", "abd", 1},
        {"ab#", "ab#", 0},
        {"ab#", "ab@", 1},
        // The decoded text ends before the word: a symbol other than the space
        // at its terminator is a mismatch ...
        {"abcd", "abc", 1},
        {"abc d", "abc", 1},
        {"abc.x", "abc", 1},
        // ... while bytes that all normalise to the space are padding.
        {"abc ", "abc", 0},
        {"abc   ", "abc ", 0},
        {"abc.%", "abc", 0},
        {"abc\xC9", "abc", 0},
        {"a     ", "a   ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.word << "\" vs \"" << c.decoded << '"');
        EXPECT_EQ(coder.compare(c.word, c.decoded), c.result);
    }
}

TEST_F(CoderTest, MatchCheckNeverReadsPastTheDecodedTerminator) {
    // The decoded text fills its heap block exactly; under AddressSanitizer
    // a read past its NUL fails the test.
    struct Case {
        const char* word;
        int result;
    };
    // Each word is longer than the text, so its tail has to be judged without stepping further
    // through the text: spaces and dots count as padding, while the 'x' after a space is still
    // found.
    for (const Case& c :
         {Case{"abc   ", 0}, Case{"abc..", 0}, Case{"abc x", 1}, Case{"abcdef", 1}}) {
        auto exact = std::make_unique<char[]>(4);
        // The count of 4 takes the NUL along and fills the block to its last byte.
        std::memcpy(exact.get(), "abc", 4);
        EXPECT_EQ(coder.compare(c.word, exact.get()), c.result) << c.word;
    }
}

}  // namespace
}  // namespace wordcode
