// What the fuzz targets share: a property check that stops the run where it
// fails, and one initialised coder.
#pragma once

#include <cstdlib>

#include "word_coder.h"

namespace wordcode::fuzz {

// libFuzzer reports an abort as a finding and keeps the input.
inline void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

inline const WordCoder& coder() {
    static const WordCoder instance = [] {
        WordCoder made;
        made.init();
        return made;
    }();
    return instance;
}

}  // namespace wordcode::fuzz
