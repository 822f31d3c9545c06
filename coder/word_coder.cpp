// Normalisation and the three coding operations: the straightforward walks
// of the slice rule (coding_walks.h), which define the code.
#include "word_coder.h"

#include <cstddef>
#include <limits>

#include "coding_walks.h"
#include "normalization.h"

namespace wordcode {

namespace {

constexpr unsigned char kSpace = ' ';

}  // namespace

void WordCoder::init() {
    tables = buildAlphabetTables();
}

unsigned char WordCoder::normalize(unsigned char byte) const {
    return normalizedByte(*this, byte);
}

std::uint32_t WordCoder::encode(const char* word) const {
    return encodeWalk(word, kContextModel).code;
}

EncodeWalk WordCoder::encodeWalk(const char* word, const ContextTable& table, WalkStep* steps,
                                 unsigned stepCapacity) const {
    return encodeWalkOf(table, word, std::numeric_limits<std::size_t>::max(), steps, stepCapacity,
                        tables);
}

unsigned char WordCoder::decode(std::uint32_t code, char* out, unsigned capacity) const {
    return decode(code, out, capacity, kContextModel);
}

unsigned char WordCoder::decode(std::uint32_t code, char* out, unsigned capacity,
                                const ContextTable& table) const {
    return decodeWalk(code, out, capacity, table).last;
}

DecodeWalk WordCoder::decodeWalk(std::uint32_t code, char* out, unsigned capacity,
                                 const ContextTable& table) const {
    return decodeWalkOf(table, code, out, capacity, tables);
}

int WordCoder::compare(const char* word, const char* decoded) const {
    unsigned i = 0;
    for (;; ++i) {
        const auto wordByte = static_cast<unsigned char>(word[i]);
        const auto decodedByte = static_cast<unsigned char>(decoded[i]);
        if (symbolIndexOf(normalize(wordByte)) != symbolIndexOf(normalize(decodedByte))) {
            return 1;
        }
        if (wordByte == '\0') {
            break;
        }
        if (decodedByte == '\0') {
            // The decoded text ended where the word goes on with bytes that all
            // normalise to the space (the check above saw one already). Its NUL
            // stands for the padding spaces, as at the word's own end: the word
            // matches when nothing but such bytes follows. Reading on in the
            // decoded text would pass its terminator.
            for (++i; word[i] != '\0'; ++i) {
                if (normalize(static_cast<unsigned char>(word[i])) != kSpace) {
                    return 1;
                }
            }
            return 0;
        }
    }
    // At the word's end the decoded text holds a space, its NUL or a byte
    // outside the alphabet; only space bytes count as padding.
    while (decoded[i] == ' ') {
        ++i;
    }
    return decoded[i] == '\0' ? 0 : 1;
}

}  // namespace wordcode
