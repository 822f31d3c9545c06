// Fuzzes the coder with random codes and words: decode stays inside its
// buffer at every capacity, yields only symbols and re-encodes to its code;
// compare never reads past either NUL and follows its documented rule.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "word_coder.h"

namespace {

using wordcode::fuzz::coder;
using wordcode::fuzz::require;

bool isSymbol(unsigned char c) {
    return coder().symbolClassOf(c) != wordcode::SymbolClass::NotInAlphabet;
}

char normal(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
        byte = static_cast<unsigned char>(byte + 32);
    }
    return isSymbol(byte) ? static_cast<char>(byte) : ' ';
}

// The match rule, written from its description: equal once normalised up to
// the word's end, then nothing but space bytes; a decoded text that ends
// first matches when the rest of the word normalises to spaces.
int expectedCompare(const std::string& word, const std::string& decoded) {
    const std::size_t common = word.size() < decoded.size() ? word.size() : decoded.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (normal(word[i]) != normal(decoded[i])) {
            return 1;
        }
    }
    if (decoded.size() >= word.size()) {
        for (std::size_t i = word.size(); i < decoded.size(); ++i) {
            if (decoded[i] != ' ') {
                return 1;
            }
        }
        return 0;
    }
    for (std::size_t i = decoded.size(); i < word.size(); ++i) {
        if (normal(word[i]) != ' ') {
            return 1;
        }
    }
    return 0;
}

void checkDecode(std::uint32_t code) {
    char full[512];
    const unsigned char last = coder().decode(code, full, sizeof full);
    const std::string text = full;
    require(!text.empty() && text.size() < sizeof full - 1);
    require(static_cast<unsigned char>(text.back()) == last);
    for (const char c : text) {
        require(isSymbol(static_cast<unsigned char>(c)));
    }
    require(coder().encode(full) == code);

    constexpr unsigned kGuard = 16;
    constexpr unsigned char kFill = 0xA5;
    for (unsigned capacity = 0; capacity <= 24; ++capacity) {
        unsigned char memory[kGuard + 24 + kGuard];
        std::memset(memory, kFill, sizeof memory);
        char* out = reinterpret_cast<char*>(memory + kGuard);
        require(coder().decode(code, out, capacity) == last);
        const std::size_t stored =
            capacity <= 1 ? 0 : std::min<std::size_t>(text.size(), capacity - 1);
        for (unsigned i = 0; i < sizeof memory; ++i) {
            const bool inText = i >= kGuard && i < kGuard + stored;
            const bool terminator = capacity > 1 && i == kGuard + stored;
            if (inText) {
                require(memory[i] == static_cast<unsigned char>(text[i - kGuard]));
            } else if (terminator) {
                require(memory[i] == 0);
            } else {
                require(memory[i] == kFill);
            }
        }
    }
}

// Copies text into a heap block of exactly its size, so that AddressSanitizer
// catches a read past its NUL.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::uint32_t code = 0;
    std::memcpy(&code, data, 4);
    checkDecode(code);

    // The rest: a word, then after its first NUL a decoded text to compare with.
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string word = rest.substr(0, rest.find('\0'));
    const std::size_t split = rest.find('\0');
    const std::string other = split == std::string::npos ? "" : rest.substr(split + 1);
    const std::string decodedOther = other.substr(0, other.find('\0'));

    const auto wordCopy = exactCopy(word);
    char decoded[wordcode::kDecodeCapacity];
    coder().decode(coder().encode(wordCopy.get()), decoded, sizeof decoded);
    const auto decodedCopy = exactCopy(decoded);
    require(coder().compare(wordCopy.get(), decodedCopy.get()) == expectedCompare(word, decoded));
    const auto otherCopy = exactCopy(decodedOther);
    require(coder().compare(wordCopy.get(), otherCopy.get()) ==
            expectedCompare(word, decodedOther));
    return 0;
}
