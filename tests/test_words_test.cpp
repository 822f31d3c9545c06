// The built-in word list has every property the report relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "test_words.h"
#include "word_coder.h"

namespace {

// Splits kTestWords at each newline. An empty line gives an empty string, so "a\n\nb\n" gives "a",
// "" and "b". Bytes after the last newline are reported as a failure and left out of the result.
std::vector<std::string> lines() {
    std::vector<std::string> result;
    std::string current;
    for (const char* at = kTestWords; *at != '\0'; ++at) {
        if (*at == '\n') {
            result.push_back(current);
            current.clear();
        } else {
            current += *at;
        }
    }
    // EXPECT does not leave the function, so the caller still gets the complete lines.
    EXPECT_TRUE(current.empty()) << "bytes after the last newline";
    return result;
}

TEST(TestWords, SizeAndShape) {
    // The 1 counts the terminating NUL: 4490 bytes of text, of which 475 are newlines and 4015
    // belong to words. strlen stops at the first NUL, so one inside the list would show up here as
    // a smaller size.
    EXPECT_EQ(std::strlen(kTestWords) + 1, 4491u);
    const auto all = lines();
    ASSERT_EQ(all.size(), 475u);
    wordcode::WordCoder coder;
    coder.init();
    for (const std::string& line : all) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(line.empty());
        // Fifteen is the width of the report's word field; a longer word would push the rest of
        // its line to the right.
        EXPECT_LE(line.size(), 15u);
        for (char c : line) {
            // Case is folded before the lookup, so 'Z' is looked up as 'z'. The cast to unsigned
            // char keeps the argument within what tolower accepts.
            const auto folded =
                static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_NE(coder.symbolClassOf(folded), wordcode::SymbolClass::NotInAlphabet);
        }
    }
}

// The list has three parts by position: five names at indexes 0 to 4, these 46 words at 5 to 50,
// and 424 mixed lines from 51 on. Adding or removing a word in the first two parts shifts the
// offsets used here and in the next test.
TEST(TestWords, ShortLinesInTheirFixedOrder) {
    const std::vector<std::string> fixed = {"Encode",
                                            "Decode",
                                            "LDE",
                                            "DBRF",
                                            "Harmonic",
                                            "Harmonics",
                                            "12345",
                                            "Command",
                                            "Brief",
                                            "NETWORK",
                                            "CAPACITY",
                                            "EXPANSION",
                                            "High",
                                            "Performance",
                                            "Zeus",
                                            "Enabled",
                                            "Communication",
                                            "Infrastructure",
                                            "for",
                                            "remote",
                                            "CHINA",
                                            "January",
                                            "TELECOM",
                                            "SATELLITE",
                                            "System",
                                            "interface",
                                            "3GPP2",
                                            "Second",
                                            "Stage",
                                            "Deployment",
                                            "Stream",
                                            "Transmission",
                                            "Internet",
                                            "Solution",
                                            "Protocol",
                                            "Audio",
                                            "Music",
                                            "Media",
                                            "TCP",
                                            "a",
                                            "ab",
                                            "abc",
                                            "abcd",
                                            "abcde",
                                            "abcdef",
                                            "abcdefg"};
    const auto all = lines();
    // The iterators below reach up to index 51, so a shorter list must stop the test first.
    ASSERT_GE(all.size(), 51u);
    // Comparing whole vectors checks the spelling, case, order and number of the words at once.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 5, all.begin() + 51), fixed);
    // Five proper names: letters only, capitalised; the third personal name
    // (line 4) shares its first four letters with the first; the last is in
    // mixed case beyond its capital.
    for (int i = 0; i < 5; ++i) {
        const std::string& name = all[static_cast<std::size_t>(i)];
        SCOPED_TRACE(name);
        // all_of is true for an empty range, but an empty name still fails the next check, as
        // name[0] is then the NUL, which is not a capital.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        }));
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
    }
    EXPECT_EQ(all[3].substr(0, 4), all[0].substr(0, 4));
    // Without this, a repeated first name would meet the prefix check above.
    EXPECT_NE(all[3], all[0]);
    const std::string& last = all[4];
    // The search starts after the first letter, so the leading capital cannot satisfy it: a name
    // like "Abcd" fails here, and one like "ABCD" fails the check for a small letter.
    EXPECT_TRUE(std::any_of(last.begin() + 1, last.end(),
                            [](char c) { return std::isupper(static_cast<unsigned char>(c)); }));
    EXPECT_TRUE(std::any_of(last.begin() + 1, last.end(),
                            [](char c) { return std::islower(static_cast<unsigned char>(c)); }));
}

// Covers the rest of the list, from index 51 to its end. Each line must have 5 to 15 characters
// and mix capitals with small letters; digits and punctuation are counted over the whole part, as
// no single line needs them.
TEST(TestWords, MixedLinesAscendingFiveToFifteen) {
    const auto all = lines();
    // The exact size makes begin() + 51 valid and leaves 475 - 51 = 424 lines.
    ASSERT_EQ(all.size(), 475u);
    const std::vector<std::string> mixed(all.begin() + 51, all.end());
    ASSERT_EQ(mixed.size(), 424u);
    // The order is by character code, not alphabetical: digits come before capitals and capitals
    // before small letters, so "Zeus" would precede "apple". Equal neighbours would pass.
    EXPECT_TRUE(std::is_sorted(mixed.begin(), mixed.end()));  // std::string compares bytes as char
    unsigned withPunctuation = 0;
    unsigned withDigits = 0;
    for (const std::string& line : mixed) {
        SCOPED_TRACE(line);
        EXPECT_GE(line.size(), 5u);
        EXPECT_LE(line.size(), 15u);
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](char c) {
            return std::isupper(static_cast<unsigned char>(c));
        }));
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
        }));
        for (char c : line) {
            // strchr would also match a NUL, but c is never one, since lines() stops at the first.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                        std::strchr("!#$&@", c) != nullptr);
        }
        // The comparison adds 0 or 1, so a line with several digits counts once.
        withDigits += line.find_first_of("0123456789") != std::string::npos;
        withPunctuation += line.find_first_of("!#$&@") != std::string::npos;
    }
    // At least 201 of the 424 lines must hold a digit.
    EXPECT_GT(withDigits, 200u);
    // Occasional: present, but in a minority of the lines.
    EXPECT_GT(withPunctuation, 0u);
    // 212 is half of 424, so a list with punctuation in exactly half its lines already fails. Both
    // this limit and the one for digits must be adjusted if the number of mixed lines changes.
    EXPECT_LT(withPunctuation, 212u);
}

}  // namespace
