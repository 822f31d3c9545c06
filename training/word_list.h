// Reading word lists for training: one word per line, LF or CRLF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "word_coder.h"

namespace wordcode::tools {

struct WordListCounts {
    std::size_t lines = 0;
    std::size_t empty = 0;        // empty lines, skipped
    std::size_t apostrophes = 0;  // possessives and contractions, skipped
};

// Adds every word of the file at path to words, normalised, keeping words
// sorted and each word once (so that a list of repeats takes no more
// memory than its distinct words). Returns an error message naming the
// file, empty on success. A file without a single word is an error.
std::string readWordList(const std::string& path, const WordCoder& coder,
                         std::vector<std::string>& words, WordListCounts& counts);

// The word as the coder sees it: case folded, bytes outside the alphabet
// turned into spaces.
std::string normalizedWord(const WordCoder& coder, const std::string& word);

// The normalised words, each once, in byte order.
std::vector<std::string> uniqueNormalized(const WordCoder& coder,
                                          const std::vector<std::string>& words);

// The held-out split: about percent of every hundred words, chosen by a
// hash of the normalised word, so that it does not depend on list order
// or on the lists.
bool isHeldOut(const std::string& normalized, unsigned percent);

}  // namespace wordcode::tools
