// The Codec: one shared, unchanging state per model, with the coder, the
// batch coder and the word analysis over the model's own table.
#include "wordcode.hpp"

#include <algorithm>

#include "word_analysis.h"

namespace wordcode {

// Codecs hold this through a shared_ptr to const, so its methods read it without changing it.
struct Codec::State {
    explicit State(const Model& bound)
        : model(bound), batch(model.table()), analyser(coder, model.table()) {}

    // Members are initialised in the order declared: model must precede batch and analyser, which
    // are built from its table, and coder must precede analyser.
    Model model;
    WordCoder coder;
    BatchCoder batch;
    WordAnalyser analyser;  // holds coder and model's table: the state never moves
};

Codec::Codec() noexcept : state_(builtInState()) {}

// Each call builds a state of its own, even for a model used before. Under noexcept, a failed
// allocation ends the program instead of throwing.
Codec::Codec(const Model& model) noexcept : state_(std::make_shared<const State>(model)) {}

const Model& Codec::model() const noexcept {
    return state_->model;
}

std::uint32_t Codec::encode(std::string_view word) const noexcept {
    return codeOf(state_->model.table(), word);
}

std::string Codec::decode(std::uint32_t code) const noexcept {
    char text[kLongestTextCapacity + 1];
    state_->coder.decode(code, text, sizeof text, state_->model.table());
    return std::string(withoutPadding(text));
}

// Unlike decode, keeps the padding, which fits needs for its comparison.
std::string Codec::decodePadded(std::uint32_t code) const noexcept {
    char text[kDecodeCapacity];
    state_->coder.decode(code, text, sizeof text, state_->model.table());
    return text;
}

// A round trip: the word is encoded, decoded with its padding and compared by the coder, where 0
// means that the two agree.
bool Codec::fits(std::string_view word) const noexcept {
    // A string_view need not end in a NUL, but compare takes C strings, hence the copy.
    const std::string text(wordBeforeNul(word));
    return state_->coder.compare(text.c_str(), decodePadded(encode(text)).c_str()) == 0;
}

bool Codec::exact(std::string_view word) const noexcept {
    return isExactWord(state_->model.table(), word);
}

Check Codec::check(std::string_view word) const noexcept {
    word = wordBeforeNul(word);
    const WordAnalysis analysis = state_->analyser.analyse(word, false);
    // The values are matched to Check's fields by position, so their order must follow its
    // declaration.
    return Check{analysis.code,
                 analysis.fits,
                 analysis.exact,
                 analysis.bits,
                 std::string(withoutPadding(analysis.decoded)),
                 analysis.empty};
}

std::vector<std::uint32_t> Codec::encode(const std::vector<std::string>& words) const noexcept {
    // Sized first, because the pointer overload writes through codes.data() and cannot grow the
    // vector.
    std::vector<std::uint32_t> codes(words.size());
    encode(words.data(), words.size(), codes.data());
    return codes;
}

std::vector<std::uint32_t> Codec::encode(
    const std::vector<std::string_view>& words) const noexcept {
    std::vector<std::uint32_t> codes(words.size());
    encode(words.data(), words.size(), codes.data());
    return codes;
}

std::vector<std::string> Codec::decode(const std::vector<std::uint32_t>& codes) const noexcept {
    std::vector<std::string> texts(codes.size());
    decode(codes.data(), codes.size(), texts.data());
    return texts;
}

void Codec::encode(const std::string* words, std::size_t count,
                   std::uint32_t* codes) const noexcept {
    // A std::string is NUL-terminated already; the coder stops at its first NUL.
    std::vector<const char*> texts(count);
    for (std::size_t i = 0; i < count; ++i) {
        texts[i] = words[i].c_str();
    }
    state_->batch.encode(texts.data(), count, codes);
}

void Codec::encode(const std::string_view* words, std::size_t count,
                   std::uint32_t* codes) const noexcept {
    // The batch coder reads NUL-terminated words: each is copied, with its
    // NUL, into one block.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += words[i].size() + 1;
    }
    std::string block;
    block.reserve(bytes);
    // Offsets, not pointers, while the block is being filled, since an append that reallocates
    // would leave pointers dangling. For "ab" and "c" the block takes 5 bytes and the starts are 0
    // and 3.
    std::vector<std::size_t> starts(count);
    for (std::size_t i = 0; i < count; ++i) {
        starts[i] = block.size();
        block.append(words[i]);
        block.push_back('\0');
    }
    std::vector<const char*> texts(count);
    for (std::size_t i = 0; i < count; ++i) {
        texts[i] = block.data() + starts[i];
    }
    state_->batch.encode(texts.data(), count, codes);
}

void Codec::decode(const std::uint32_t* codes, std::size_t count,
                   std::string* texts) const noexcept {
    // The width of one text's slot in the scratch block: text i of a block begins at i *
    // kCapacity, so the batch call and the reading loop must use the same value.
    constexpr unsigned kCapacity = kLongestTextCapacity + 1;
    // In blocks, so that the scratch stays small whatever the count.
    constexpr std::size_t kBlock = 4096;
    std::vector<char> block(std::min(count, kBlock) * kCapacity);
    // A count of 10000 runs as blocks of 4096, 4096 and 1808; a count of 0 skips the loop. The
    // caller's texts must already hold count strings.
    for (std::size_t first = 0; first < count; first += kBlock) {
        const std::size_t items = std::min(count - first, kBlock);
        state_->batch.decode(codes + first, items, block.data(), kCapacity);
        for (std::size_t i = 0; i < items; ++i) {
            texts[first + i] = std::string(withoutPadding(block.data() + i * kCapacity));
        }
    }
}

// Made once: default codecs share it.
const std::shared_ptr<const Codec::State>& Codec::builtInState() noexcept {
    // The language makes this initialisation run once, at the first call, even when several
    // threads arrive together.
    static const std::shared_ptr<const State> state =
        std::make_shared<const State>(Model::builtIn());
    return state;
}

}  // namespace wordcode
