// Words as the C interface takes them, (pointer, length), made into what the
// coder reads: checked, and NUL-terminated in a buffer of the caller's stack.
#pragma once

#include <cstddef>

#include "word_analysis.h"

namespace wordcode::c_interface {

// Room for a word as the encoder reads it: no walk reads more symbols than
// kLongestTextCapacity - 1, so a longer word is cut without changing its code.
inline constexpr std::size_t kWordCapacity = kLongestTextCapacity;

// Whether the length bytes at word may be coded: a pointer (null only for
// length 0) and no NUL among them.
bool isSoundWord(const char* word, std::size_t length);

// Whether a batch may be coded: its arrays there (out, where the results
// go, too) unless count is 0, and every word sound. Checked before anything
// is written, so that a refused batch leaves out as it was.
bool isSoundBatch(const char* const* words, const std::size_t* lengths, std::size_t count,
                  const void* out);

// word, cut to kWordCapacity - 1 bytes, NUL-terminated in out.
void copyWord(const char* word, std::size_t length, char (&out)[kWordCapacity]);

}  // namespace wordcode::c_interface
