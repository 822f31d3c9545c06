// The C interface's coding: encode, decode and check, one at a time or many
// at once, with the coder's walks over the model's table.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model_handle.h"
#include "status_guard.h"
#include "word_argument.h"
#include "wordcode.h"

namespace wordcode::c_interface {
namespace {

// Room for any decoded text and its NUL.
constexpr unsigned kTextCapacity = kLongestTextCapacity + 1;

// How many items a batch call codes through its buffers at a time: bounded
// memory, on the stack, whatever the count.
constexpr std::size_t kBlockItems = 32;

// A padded text (NUL-terminated) as wordcode_decode writes it.
void writeText(const char* padded, char* text, std::size_t capacity, std::size_t* length) {
    // The length reported is that of the whole text, even when the copy is cut, so a caller can
    // compare it with the capacity to notice a cut and learn the room needed, length + 1.
    const std::size_t whole = withoutPadding(padded).size();
    // One byte is kept for the NUL, so capacity must be at least 1: at 0 the subtraction would
    // wrap round and the copy would have no bound. With "hello" and capacity 4, whole is 5, kept
    // is 3, and the caller gets "hel" and a length of 5.
    const std::size_t kept = std::min(whole, capacity - 1);
    std::memcpy(text, padded, kept);
    text[kept] = '\0';
    if (length != nullptr) {
        *length = whole;
    }
}

// What wordcode_check writes for a sound word.
wordcode_check_result checkResultOf(const wordcode_model& chosen, const char* word,
                                    std::size_t length) {
    // The whole word: past the coded symbols the model costs the rest.
    const std::string_view whole =
        length == 0 ? std::string_view() : std::string_view(word, length);
    // The second argument leaves out the cost of each symbol, which this result has no field for.
    const WordAnalysis analysis = chosen.analyser.analyse(whole, false);
    return wordcode_check_result{analysis.code, analysis.fits ? 1 : 0, analysis.exact ? 1 : 0,
                                 analysis.bits};
}

// Encodes up to kBlockItems words, a limit the caller must keep as the arrays on the stack have no
// more slots. Each word is copied first, because the batch coder takes pointers without lengths
// while a C caller's words need no NUL.
void encodeBlock(const BatchCoder& batch, const char* const* words, const std::size_t* lengths,
                 std::size_t count, std::uint32_t* codes) {
    char copies[kBlockItems][kWordCapacity];
    const char* pointers[kBlockItems];
    for (std::size_t i = 0; i < count; ++i) {
        copyWord(words[i], lengths[i], copies[i]);
        pointers[i] = copies[i];
    }
    batch.encode(pointers, count, codes);
}

// Decodes up to kBlockItems codes into texts, where text i starts at i * capacity. The texts are
// first decoded with room for their full length: a text cut to the caller's capacity before its
// padding is removed could lose a space from inside it.
void decodeBlock(const BatchCoder& batch, const std::uint32_t* codes, std::size_t count,
                 char* texts, std::size_t capacity) {
    char padded[kBlockItems * kTextCapacity];
    batch.decode(codes, count, padded, kTextCapacity);
    for (std::size_t i = 0; i < count; ++i) {
        writeText(padded + i * kTextCapacity, texts + i * capacity, capacity, nullptr);
    }
}

}  // namespace
}  // namespace wordcode::c_interface

using wordcode::c_interface::guarded;
using wordcode::c_interface::isSoundBatch;
using wordcode::c_interface::isSoundWord;
using wordcode::c_interface::modelOrBuiltIn;

extern "C" {

int wordcode_encode(const wordcode_model* model, const char* word, size_t length, uint32_t* code) {
    if (!isSoundWord(word, length) || code == nullptr) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        // Looked up inside the guard, because making the built-in model on first use can throw
        // std::bad_alloc.
        const wordcode_model& chosen = modelOrBuiltIn(model);
        char copy[wordcode::c_interface::kWordCapacity];
        wordcode::c_interface::copyWord(word, length, copy);
        *code = chosen.coder.encodeWalk(copy, chosen.model.table()).code;
        return WORDCODE_OK;
    });
}

int wordcode_decode(const wordcode_model* model, uint32_t code, char* text, size_t capacity,
                    size_t* length) {
    // With a capacity of 0 there would be no room even for the NUL that writeText always stores.
    if (text == nullptr || capacity == 0) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        const wordcode_model& chosen = modelOrBuiltIn(model);
        char padded[wordcode::c_interface::kTextCapacity];
        chosen.coder.decode(code, padded, sizeof padded, chosen.model.table());
        wordcode::c_interface::writeText(padded, text, capacity, length);
        return WORDCODE_OK;
    });
}

int wordcode_check(const wordcode_model* model, const char* word, size_t length,
                   wordcode_check_result* result) {
    if (!isSoundWord(word, length) || result == nullptr) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        *result = wordcode::c_interface::checkResultOf(modelOrBuiltIn(model), word, length);
        return WORDCODE_OK;
    });
}

int wordcode_check_many(const wordcode_model* model, const char* const* words,
                        const size_t* lengths, size_t count, wordcode_check_result* results) {
    // The whole batch is checked before anything is coded, so one bad word means an argument error
    // with no result written.
    if (!isSoundBatch(words, lengths, count, results)) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        const wordcode_model& chosen = modelOrBuiltIn(model);
        for (size_t i = 0; i < count; ++i) {
            results[i] = wordcode::c_interface::checkResultOf(chosen, words[i], lengths[i]);
        }
        return WORDCODE_OK;
    });
}

int wordcode_encode_many(const wordcode_model* model, const char* const* words,
                         const size_t* lengths, size_t count, uint32_t* codes) {
    if (!isSoundBatch(words, lengths, count, codes)) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        const wordcode_model& chosen = modelOrBuiltIn(model);
        for (size_t first = 0; first < count; first += wordcode::c_interface::kBlockItems) {
            // The last block may be short: a count of 70 is coded as blocks of 32, 32 and 6.
            const size_t block = std::min(count - first, wordcode::c_interface::kBlockItems);
            wordcode::c_interface::encodeBlock(chosen.batch, words + first, lengths + first, block,
                                               codes + first);
        }
        return WORDCODE_OK;
    });
}

int wordcode_decode_many(const wordcode_model* model, const uint32_t* codes, size_t count,
                         char* texts, size_t capacity) {
    // The order matters: capacity is known not to be 0 before it divides. The division finds a
    // count * capacity too large for size_t without computing it, so the offsets into texts below
    // cannot wrap round. A count of 0 may come with null pointers, as the loop then never runs.
    if (capacity == 0 || (count > 0 && (codes == nullptr || texts == nullptr)) ||
        count > SIZE_MAX / capacity) {
        return WORDCODE_ERROR_ARGUMENT;
    }
    return guarded([&] {
        const wordcode_model& chosen = modelOrBuiltIn(model);
        for (size_t first = 0; first < count; first += wordcode::c_interface::kBlockItems) {
            const size_t block = std::min(count - first, wordcode::c_interface::kBlockItems);
            wordcode::c_interface::decodeBlock(chosen.batch, codes + first, block,
                                               texts + first * capacity, capacity);
        }
        return WORDCODE_OK;
    });
}

}  // extern "C"
