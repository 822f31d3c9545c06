// Fuzzes the fast paths against the straightforward walks. Each input is a
// run of items split at NUL bytes, handled in order by one encoder and one
// decoder, so that every walk starts from what the items before it left:
// each item is encoded as a word, and its code, the code's neighbours and
// the item's first four bytes read as a code are decoded.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fast_coder.h"
#include "fuzz_support.h"
#include "word_coder.h"

namespace {

using wordcode::DecodeWalk;
using wordcode::FastDecoder;
using wordcode::FastEncoder;
using wordcode::fuzz::coder;
using wordcode::fuzz::require;

FastEncoder& encoder() {
    static const auto instance = std::make_unique<FastEncoder>(coder());
    return *instance;
}

FastDecoder& decoder() {
    static const auto instance = std::make_unique<FastDecoder>(coder());
    return *instance;
}

void checkDecode(std::uint32_t code) {
    char expected[wordcode::kMaxWalkSymbols + 1];
    const DecodeWalk walk =
        coder().decodeWalk(code, expected, sizeof expected, wordcode::kContextModel);
    const DecodeWalk got = decoder().decode(code);
    require(got.last == walk.last && got.width == walk.width && got.symbols == walk.symbols);
    require(std::strcmp(decoder().text(), expected) == 0);
}

std::uint32_t checkEncode(const std::string& word) {
    // A heap block of exactly the word's size: AddressSanitizer catches a
    // read past its NUL.
    const auto copy = std::make_unique<char[]>(word.size() + 1);
    std::memcpy(copy.get(), word.c_str(), word.size() + 1);
    const std::uint32_t code = coder().encode(copy.get());
    require(encoder().encode(copy.get()) == code);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed first walk: what the last input left then no longer matters.
    checkEncode("");
    checkDecode(0);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string item = input.substr(start, end - start);
        const std::uint32_t code = checkEncode(item);
        checkDecode(code);
        checkDecode(code + 1);
        checkDecode(code - 1);
        if (item.size() >= 4) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, item.data(), 4);
            checkDecode(raw);
        }
        start = end + 1;
    }
    return 0;
}
