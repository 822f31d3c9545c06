// The whole library in one include: wordcode::Codec, a value bound to a model
// that encodes, decodes and checks words one at a time or in batches and finds
// the codes that words share; codes at compile time (codeOf and
// WORDCODE_EXACT_CODE, and under C++20 exactCode and the literal "jump"_wc);
// and models (Model::builtIn,
// loadModelFile, parseModelFile, modelFileText, trainedModel); and LineReader,
// which reads the lines of a word list as wordcode does. Valid C++17.
//
// No Codec function throws: they are noexcept, and running out of memory
// terminates the program, as it does in a program built with
// -fno-exceptions, where all of this works too. The model functions of
// model.h report every fault in their results and throw nothing but
// std::bad_alloc; trainedModel is noexcept too, and a thread it cannot
// start ends the program as memory does. A word ends at its first NUL
// byte, as the coder reads NUL-terminated text: "ab\0cd" is the word "ab".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#endif

#include "batch_coder.h"
#include "compile_time.h"
#include "lines.h"
#include "model.h"
#include "trainer.h"
#include "word_coder.h"

namespace wordcode {

// What wordcode check --json says of a word.
struct Check {
    std::uint32_t code = 0;
    bool fits = false;   // its code decodes to it, as the coder sees it (case folded, bytes
                         // outside the alphabet as spaces)
    bool exact = false;  // its code decodes to it exactly, with upper case folded to lower
    double bits = 0;     // of the 32 bits, what its symbols take; more than 32 when it does not fit
    std::string decoded;  // its code's text as the 20-byte buffer holds it, padding removed
    bool empty = false;   // it holds bytes, but none of the alphabet: it codes as "" does
};

// How collisions tells one line from another.
struct CollisionOptions {
    bool ignoreCase = false;  // lines equal once A-Z is folded to a-z are one line
    bool byKey = false;       // lines with one key ("Apple", "apple.") are one line;
                              // a key is case folded, so ignoreCase then changes nothing
};

// A code that two or more of the lines share.
struct CollisionGroup {
    std::uint32_t code = 0;
    std::vector<std::string> lines;  // in the order first seen; each its first spelling
    std::size_t keys = 0;            // how many distinct keys they hold
};

class Codec {
public:
    // The built-in model, kContextModel.
    Codec() noexcept;
    // Any model; the codec keeps its own copy.
    explicit Codec(const Model& model) noexcept;

    const Model& model() const noexcept;

    std::uint32_t encode(std::string_view word) const noexcept;
    // The code's whole text without its padding, as wordcode decode prints it.
    std::string decode(std::uint32_t code) const noexcept;
    // The text as the report's 20-byte buffer holds it: at most 19 characters,
    // padding spaces included.
    std::string decodePadded(std::uint32_t code) const noexcept;

    bool fits(std::string_view word) const noexcept;
    bool exact(std::string_view word) const noexcept;
    Check check(std::string_view word) const noexcept;

    // Batches, on the batch coder: exactly the codes and texts one at a time.
    std::vector<std::uint32_t> encode(const std::vector<std::string>& words) const noexcept;
    std::vector<std::uint32_t> encode(const std::vector<std::string_view>& words) const noexcept;
    std::vector<std::string> decode(const std::vector<std::uint32_t>& codes) const noexcept;
    // Into the caller's storage: codes[i] for words[i], texts[i] for codes[i].
    void encode(const std::string* words, std::size_t count, std::uint32_t* codes) const noexcept;
    void encode(const std::string_view* words, std::size_t count,
                std::uint32_t* codes) const noexcept;
    void decode(const std::uint32_t* codes, std::size_t count, std::string* texts) const noexcept;
#if defined(__cpp_lib_span)
    // The first n items, n the smaller of the two sizes; returns n.
    std::size_t encode(std::span<const std::string> words,
                       std::span<std::uint32_t> codes) const noexcept {
        const std::size_t count = words.size() < codes.size() ? words.size() : codes.size();
        encode(words.data(), count, codes.data());
        return count;
    }
    std::size_t encode(std::span<const std::string_view> words,
                       std::span<std::uint32_t> codes) const noexcept {
        const std::size_t count = words.size() < codes.size() ? words.size() : codes.size();
        encode(words.data(), count, codes.data());
        return count;
    }
    std::size_t decode(std::span<const std::uint32_t> codes,
                       std::span<std::string> texts) const noexcept {
        const std::size_t count = codes.size() < texts.size() ? codes.size() : texts.size();
        decode(codes.data(), count, texts.data());
        return count;
    }
#endif

    // The groups of wordcode collisions, in code order: each code that two or
    // more distinct lines share. Empty lines are no items.
    std::vector<CollisionGroup> collisions(const std::vector<std::string>& lines,
                                           CollisionOptions options = {}) const noexcept;

private:
    struct State;
    static const std::shared_ptr<const State>& builtInState() noexcept;

    // Shared by copies, never changed: const methods serve many threads at once.
    std::shared_ptr<const State> state_;
};

// A model trained on words in memory, each as a line of a word list is
// (tools::trainModelOnWords), or nothing, with the reason in error when it
// is given ("no words").
std::optional<Model> trainedModel(const std::vector<std::string>& words,
                                  const tools::TrainingSettings& settings = {},
                                  std::string* error = nullptr) noexcept;

}  // namespace wordcode
