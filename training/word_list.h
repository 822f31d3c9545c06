// Reading word lists for training: one word per line, LF or CRLF.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "word_coder.h"

namespace wordcode::tools {

// As for wordcode's other commands, a longer line is no word and is never
// held in memory whole.
inline constexpr std::size_t kMaxWordBytes = 4096;

struct WordListCounts {
    std::size_t lines = 0;
    std::size_t empty = 0;        // empty lines, skipped
    std::size_t apostrophes = 0;  // possessives and contractions, skipped
    std::size_t faulty = 0;       // too long or holding a NUL byte, skipped and reported
};

// Told of each line skipped as faulty: its number and what is wrong.
using SkippedLine = std::function<void(std::size_t line, const char* what)>;

// What a line of a word list is to the trainer; only a word is kept.
enum class LineKind { word, empty, apostrophe, tooLong, holdsNul };

// tooLong tells of bytes already dropped from a line too long to hold.
LineKind kindOfLine(std::string_view line, bool tooLong = false);

// Adds the key (keyOf) of each of lines that is a word to words, keeping
// words sorted and each key once, and counts every line: the spellings of a
// key ("Apple", "apple.") are one word to the coder, so one to the trainer. Lines that are faulty
// (too long, holding a NUL) are counted and skipped; a caller that can name
// them should refuse them first.
void addWords(const std::vector<std::string>& lines, const WordCoder& coder,
              std::vector<std::string>& words, WordListCounts& counts);

// Adds the key of every word of the file at path to words, keeping words
// sorted and each key once (so that a list of repeats takes no more
// memory than its distinct keys). A byte-order mark at the start is
// skipped. Returns the reason the file cannot be used, empty on success;
// a file without a single word is such a file.
std::string readWordList(const std::string& path, const WordCoder& coder,
                         std::vector<std::string>& words, WordListCounts& counts,
                         const SkippedLine& skipped = {});

// The normalised words, each once, in byte order.
std::vector<std::string> uniqueNormalized(const WordCoder& coder,
                                          const std::vector<std::string>& words);

// The held-out split: about percent of every hundred words, chosen by a
// hash of the word's key, so that it does not depend on list order or on
// the lists, and every spelling of a key falls on one side.
bool isHeldOut(const std::string& key, unsigned percent);

}  // namespace wordcode::tools
