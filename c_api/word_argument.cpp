/*
 * Checks the words a C caller passes as pointer and length, and copies them, cut to fit, into
 * NUL-terminated buffers. A null word passes only with length 0, which the copy relies on.
 */
#include "word_argument.h"

#include <cstring>

namespace wordcode::c_interface {

bool isSoundWord(const char* word, std::size_t length) {
    if (word == nullptr) {
        return length == 0;
    }
    return length == 0 || std::memchr(word, '\0', length) == nullptr;
}

bool isSoundBatch(const char* const* words, const std::size_t* lengths, std::size_t count,
                  const void* out) {
    if (count > 0 && (words == nullptr || lengths == nullptr || out == nullptr)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!isSoundWord(words[i], lengths[i])) {
            return false;
        }
    }
    return true;
}

void copyWord(const char* word, std::size_t length, char (&out)[kWordCapacity]) {
    const std::size_t kept = length < kWordCapacity - 1 ? length : kWordCapacity - 1;
    if (kept > 0) {
        // Skipped for an empty word, whose pointer may be null: memcpy must not get one, even for
        // 0 bytes.
        std::memcpy(out, word, kept);
    }
    out[kept] = '\0';
}

}  // namespace wordcode::c_interface
