// Reading training word lists and the fixed held-out split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "line_ending_cases.h"
#include "word_list.h"

namespace wordcode::tools {
namespace {

std::string writeTemporary(const std::string& name, const std::string& content) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

const WordCoder kCoder;

TEST(WordList, ReadsLfAndCrlfLinesAndCountsWhatItSkips) {
    const std::string path =
        writeTemporary("list.txt", "Apple\r\nbanana\n\n\r\nit's\nAasen's\ncherry");
    std::vector<std::string> words;
    WordListCounts counts;
    EXPECT_EQ(readWordList(path, kCoder, words, counts), "");
    EXPECT_EQ(words, (std::vector<std::string>{"apple", "banana", "cherry"}));
    EXPECT_EQ(counts.lines, 7u);
    EXPECT_EQ(counts.empty, 2u);
    EXPECT_EQ(counts.apostrophes, 2u);
}

// A list's lines end as wordcode's input lines end: the words and the counts
// are those of the lines the rule gives.
TEST(WordList, EndsLinesAsWordcodeDoes) {
    static_assert(kMaxWordBytes == cli::kMaxLineBytes);
    for (const LineEndingCase& c : lineEndingCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> read;
        WordListCounts readCounts;
        readWordList(writeTemporary("line-endings.txt", c.input), kCoder, read, readCounts);
        std::vector<std::string> expected;
        WordListCounts expectedCounts;
        addWords(c.lines, kCoder, expected, expectedCounts);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(readCounts.lines, expectedCounts.lines);
        EXPECT_EQ(readCounts.empty, expectedCounts.empty);
        EXPECT_EQ(readCounts.faulty, expectedCounts.faulty);
    }
}

// A word is kept as its key: the spellings that differ only in case or in
// what the coder reads as padding at the end are one word, from a file as
// from lines in memory.
TEST(WordList, KeepsEachKeyOnce) {
    const std::string list = "apple\napple.\nApple\napple \nzeus\nattach\nattach\xC3\xA9\na.b\n";
    const std::vector<std::string> keys = {"a b", "apple", "attach", "zeus"};
    std::vector<std::string> fromFile;
    WordListCounts fileCounts;
    EXPECT_EQ(readWordList(writeTemporary("keys.txt", list), kCoder, fromFile, fileCounts), "");
    EXPECT_EQ(fromFile, keys);
    std::vector<std::string> fromLines;
    WordListCounts lineCounts;
    addWords({"apple", "apple.", "Apple", "apple ", "zeus", "attach", "attach\xC3\xA9", "a.b"},
             kCoder, fromLines, lineCounts);
    EXPECT_EQ(fromLines, keys);
    EXPECT_EQ(fileCounts.lines, 8u);
    EXPECT_EQ(lineCounts.lines, 8u);
}

TEST(WordList, ErrorsSayWhyTheFileCannotBeUsed) {
    std::vector<std::string> words;
    WordListCounts counts;
    const std::string missing = testing::TempDir() + "no-such-list.txt";
    EXPECT_EQ(readWordList(missing, kCoder, words, counts), "No such file or directory");
    const std::string blank = writeTemporary("blank.txt", "\n\r\n");
    EXPECT_EQ(readWordList(blank, kCoder, words, counts), "no words");
    EXPECT_TRUE(words.empty());
}

TEST(WordList, NormalisesAndFoldsDuplicates) {
    const auto unique = uniqueNormalized(kCoder, {"Apple", "APPLE", "apple", "a.b", "a b", "Zoë"});
    EXPECT_EQ(unique, (std::vector<std::string>{"a b", "apple", "zo  "}));
}

// Across files and across the folds made while a long file is read, every
// word is kept once and in order, whatever the repeats.
TEST(WordList, KeepsEachWordOnceAcrossFilesAndLongRuns) {
    std::string first;
    std::string second;
    std::vector<std::string> expected;
    for (unsigned i = 0; i < 20000; ++i) {
        std::string word = "w";
        word += std::to_string(i % 7001);
        std::string spelling = word;
        if (i % 2 == 1) {
            spelling[0] = 'W';  // folds to the same word
        }
        (i % 3 == 0 ? second : first) += spelling + "\n";
        expected.push_back(word);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<std::string> words;
    WordListCounts counts;
    EXPECT_EQ(readWordList(writeTemporary("first.txt", first), kCoder, words, counts), "");
    EXPECT_EQ(readWordList(writeTemporary("second.txt", second), kCoder, words, counts), "");
    EXPECT_EQ(words, expected);
    EXPECT_EQ(counts.lines, 20000u);
}

TEST(WordList, HeldOutSplitTakesItsShare) {
    for (const unsigned percent : {0U, 5U, 20U, 50U}) {
        std::size_t held = 0;
        constexpr std::size_t kWords = 20000;
        for (std::size_t i = 0; i < kWords; ++i) {
            std::string word = "w";
            word += std::to_string(i * 7919);
            if (isHeldOut(word, percent)) {
                ++held;
            }
        }
        EXPECT_NEAR(static_cast<double>(held) / kWords, percent / 100.0, 0.015) << percent;
    }
}

}  // namespace
}  // namespace wordcode::tools
