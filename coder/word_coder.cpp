// Normalisation and the three coding operations: the straightforward walks
// of the slice rule, which define the code.
#include "word_coder.h"

#include "normalization.h"
#include "slice_rule.h"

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
    std::uint64_t width = kFullWidth;
    std::uint32_t low = 0;  // low + width <= 2^32 throughout, so low never wraps
    unsigned char previous = kSpace;
    const char* read = word;
    std::uint32_t symbols = 0;
    do {
        unsigned char current = kSpace;  // past the word's end, spaces pad the interval
        if (*read != '\0') {
            current = static_cast<unsigned char>(*read);
            ++read;
        }
        current = normalize(current);
        const ModelEntry* row = table[symbolIndexOf(previous)];
        unsigned entry = 0;
        for (; entry < kTestedEntries; ++entry) {
            const std::uint64_t slice = sliceOf(width, row[entry].weight);
            if (row[entry].symbol == current) {
                width = slice;
                break;
            }
            low += static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        // entry == kTestedEntries: the last entry keeps the width left over.
        if (steps != nullptr && symbols < stepCapacity) {
            steps[symbols] = WalkStep{current, static_cast<unsigned char>(entry), width};
        }
        previous = current;
        ++symbols;
    } while (width > 1);
    return EncodeWalk{low, width, symbols};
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
    std::uint64_t width = kFullWidth;
    std::uint32_t value = code;  // value < width throughout
    unsigned char previous = kSpace;
    std::uint32_t count = 0;  // at most 2^32 - 1 symbols: each one shrinks the width
    unsigned char symbol = kSpace;
    do {
        const ModelEntry* row = table[symbolIndexOf(previous)];
        symbol = row[kTestedEntries].symbol;
        for (unsigned entry = 0; entry < kTestedEntries; ++entry) {
            const std::uint64_t slice = sliceOf(width, row[entry].weight);
            if (value < slice) {
                symbol = row[entry].symbol;
                width = slice;
                break;
            }
            value -= static_cast<std::uint32_t>(slice);
            width -= slice;
        }
        // Written as count < capacity - 1 so that count + 1 cannot wrap.
        if (capacity > 1 && count < capacity - 1) {
            out[count] = static_cast<char>(symbol);
            out[count + 1] = '\0';
        }
        ++count;
        previous = symbol;
    } while (width > 1);
    return DecodeWalk{symbol, width, count};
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
