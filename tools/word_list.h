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

// Appends every word of the file at path, as it stands, to words. Returns
// an error message naming the file, empty on success. A file without a
// single word is an error.
std::string readWordList(const std::string& path, std::vector<std::string>& words,
                         WordListCounts& counts);

// The word as the coder sees it: case folded, bytes outside the alphabet
// turned into spaces.
std::string normalizedWord(const WordCoder& coder, const std::string& word);

// The normalised words, each once, in byte order.
std::vector<std::string> uniqueNormalized(const WordCoder& coder,
                                          const std::vector<std::string>& words);

// The fixed held-out split: about one word in five, chosen by a hash of the
// normalised word, so that it does not depend on list order or on the lists.
bool isHeldOut(const std::string& normalized);

}  // namespace wordcode::tools
