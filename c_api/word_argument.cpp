#include "word_argument.h"

#include <cstring>

namespace wordcode::c_interface {

bool isSoundWord(const char* word, std::size_t length) {
    if (word == nullptr) {
        return length == 0;
    }
    return length == 0 || std::memchr(word, '\0', length) == nullptr;
}

void copyWord(const char* word, std::size_t length, char (&out)[kWordCapacity]) {
    const std::size_t kept = length < kWordCapacity - 1 ? length : kWordCapacity - 1;
    if (kept > 0) {
        std::memcpy(out, word, kept);
    }
    out[kept] = '\0';
}

}  // namespace wordcode::c_interface
