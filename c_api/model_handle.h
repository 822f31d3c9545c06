// What a wordcode_model of the C interface holds: a checked model and the
// coders made for its table once, so that each call only codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch_coder.h"
#include "model.h"
#include "word_analysis.h"
#include "word_coder.h"
#include "wordcode.h"

struct wordcode_model {
    explicit wordcode_model(wordcode::Model loaded)
        : model(std::move(loaded)), analyser(coder, model.table()), batch(model.table()) {}
    wordcode_model(const wordcode_model&) = delete;
    wordcode_model& operator=(const wordcode_model&) = delete;

    // The analyser and the batch coder refer to these two: declared first, never moved.
    const wordcode::Model model;
    const wordcode::WordCoder coder{};
    const wordcode::WordAnalyser analyser;
    const wordcode::BatchCoder batch;
};

namespace wordcode::c_interface {

// The model to code with: the given one, or the built-in one for null, made
// on first use (which may throw std::bad_alloc, and is tried again then).
const wordcode_model& modelOrBuiltIn(const wordcode_model* model);

}  // namespace wordcode::c_interface
