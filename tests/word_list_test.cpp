// Reading training word lists and the fixed held-out split.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "word_list.h"

namespace wordcode::tools {
namespace {

std::string writeTemporary(const std::string& name, const std::string& content) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(WordList, ReadsLfAndCrlfLinesAndCountsWhatItSkips) {
    const std::string path =
        writeTemporary("list.txt", "Apple\r\nbanana\n\n\r\nit's\nAasen's\ncherry");
    std::vector<std::string> words;
    WordListCounts counts;
    EXPECT_EQ(readWordList(path, words, counts), "");
    EXPECT_EQ(words, (std::vector<std::string>{"Apple", "banana", "cherry"}));
    EXPECT_EQ(counts.lines, 7u);
    EXPECT_EQ(counts.empty, 2u);
    EXPECT_EQ(counts.apostrophes, 2u);
}

TEST(WordList, ErrorsNameTheFile) {
    std::vector<std::string> words;
    WordListCounts counts;
    const std::string missing = testing::TempDir() + "no-such-list.txt";
    EXPECT_EQ(readWordList(missing, words, counts), missing + ": No such file or directory");
    const std::string blank = writeTemporary("blank.txt", "\n\r\n");
    EXPECT_EQ(readWordList(blank, words, counts), blank + ": no words");
    EXPECT_TRUE(words.empty());
}

TEST(WordList, NormalisesAndFoldsDuplicates) {
    WordCoder coder;
    coder.init();
    const auto unique = uniqueNormalized(coder, {"Apple", "APPLE", "apple", "a.b", "a b", "Zoë"});
    EXPECT_EQ(unique, (std::vector<std::string>{"a b", "apple", "zo  "}));
}

TEST(WordList, HeldOutSplitIsAboutOneInFive) {
    std::size_t held = 0;
    constexpr std::size_t kWords = 20000;
    for (std::size_t i = 0; i < kWords; ++i) {
        std::string word = "w";
        word += std::to_string(i * 7919);
        if (isHeldOut(word)) {
            ++held;
        }
    }
    EXPECT_NEAR(static_cast<double>(held) / kWords, 0.2, 0.02);
}

}  // namespace
}  // namespace wordcode::tools
