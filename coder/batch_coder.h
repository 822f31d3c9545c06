// The batch coder: codes many words, or decodes many codes, in one call,
// with exactly the results of WordCoder's own walks over the same table.
// Its methods are const and keep their working state on the stack or in a
// fixed-size block of their own, so one BatchCoder serves any number of
// threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "word_coder.h"

namespace wordcode {

// How the batch coder encodes and decodes: the portable walks, which run
// everywhere, or walks in vector lanes (x86-64 processors with AVX2, or
// AVX-512, which encodes in the AVX2 lanes); each gives the same results.
// Automatic stands for BatchCoder::decodePathByDefault().
enum class CoderPath : unsigned char { Automatic, Portable, Avx2, Avx512 };

class BatchCoder {
public:
    // Any table that holds the model's invariants; it need not outlive the coder.
    explicit BatchCoder(const ContextTable& table = kContextModel);
    // The same, coding on the given path, or on the portable one where this
    // processor does not run it.
    BatchCoder(const ContextTable& table, CoderPath path);

    // Whether this processor runs the path (Automatic and Portable always do).
    static bool decodePathRuns(CoderPath path);
    // The path Automatic takes in this process, chosen once: the widest the
    // processor runs (AVX-512, else AVX2, else Portable); or the one the
    // environment variable WORDCODE_CODER_PATH names (portable, avx2 or
    // avx512) where it runs (else Portable); always Portable in a build
    // configured with WORDCODE_PORTABLE_CODER=ON.
    static CoderPath decodePathByDefault();
    // "portable", "avx2", "avx512" (Automatic: the name of the path it takes).
    static const char* decodePathName(CoderPath path);
    ~BatchCoder();
    BatchCoder(BatchCoder&& other) noexcept;
    BatchCoder& operator=(BatchCoder&& other) noexcept;
    BatchCoder(const BatchCoder&) = delete;
    BatchCoder& operator=(const BatchCoder&) = delete;

    // codes[i] = the code of the NUL-terminated words[i], as
    // WordCoder::encodeWalk(words[i], table).code gives it.
    void encode(const char* const* words, std::size_t count, std::uint32_t* codes) const;

    // texts + i * capacity receives exactly what WordCoder::decode(codes[i],
    // texts + i * capacity, capacity, table) writes: at most capacity - 1
    // symbol characters and a NUL, nothing at all when capacity is 0 or 1,
    // and the bytes after the NUL untouched.
    void decode(const std::uint32_t* codes, std::size_t count, char* texts,
                unsigned capacity) const;

    // The path this coder encodes and decodes on (never Automatic).
    CoderPath decodePath() const;

private:
    struct Tables;
    // Null only in a coder moved from, which may then only be destroyed or assigned to.
    std::unique_ptr<const Tables> tables_;
};

}  // namespace wordcode
