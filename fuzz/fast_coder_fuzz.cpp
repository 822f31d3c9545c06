// Fuzzes the fast paths against the straightforward walks. An input's first
// byte picks the table: the built-in one, or the highest weights the
// invariants allow, which end walks after two symbols (in rows 1 to 41, the
// weights a loaded table may change) or after one (in row 0 too). The rest
// is a run of items split at NUL bytes, handled in order by one encoder and
// one decoder, so that every walk starts from what the items before it left:
// each item is encoded as a word (the code, the final width and the symbol
// count checked), and its code, the code's neighbours and the item's first
// four bytes read as a code are decoded.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "fast_coder.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"
#include "word_coder.h"

namespace {

using wordcode::ContextTable;
using wordcode::DecodeWalk;
using wordcode::FastDecoder;
using wordcode::FastEncoder;
using wordcode::fuzz::coder;
using wordcode::fuzz::require;

// The fast paths over one table, which outlives them.
struct Paths {
    explicit Paths(const ContextTable& over)
        : table(over), encoder(coder(), over), decoder(coder(), over) {}

    const ContextTable& table;
    FastEncoder encoder;
    FastDecoder decoder;
};

Paths& pathsFor(std::uint8_t choice) {
    static const std::unique_ptr<Paths> paths[] = {
        std::make_unique<Paths>(wordcode::fuzz::tableFor(0)),
        std::make_unique<Paths>(wordcode::fuzz::tableFor(1)),
        std::make_unique<Paths>(wordcode::fuzz::tableFor(2)),
    };
    return *paths[choice % std::size(paths)];
}

void checkDecode(Paths& paths, std::uint32_t code) {
    char expected[wordcode::kMaxWalkSymbols + 1];
    const DecodeWalk walk = coder().decodeWalk(code, expected, sizeof expected, paths.table);
    const DecodeWalk got = paths.decoder.decode(code);
    require(got.last == walk.last && got.width == walk.width && got.symbols == walk.symbols);
    require(std::strcmp(paths.decoder.text(), expected) == 0);
}

std::uint32_t checkEncode(Paths& paths, const std::string& word) {
    // A heap block of exactly the word's size: AddressSanitizer catches a
    // read past its NUL.
    const auto copy = std::make_unique<char[]>(word.size() + 1);
    std::memcpy(copy.get(), word.c_str(), word.size() + 1);
    const wordcode::EncodeWalk walk = coder().encodeWalk(copy.get(), paths.table);
    require(paths.encoder.encode(copy.get()) == walk.code);
    const wordcode::EncodeWalk got = paths.encoder.walk();
    require(got.code == walk.code && got.width == walk.width && got.symbols == walk.symbols);
    return walk.code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Paths& paths = pathsFor(size > 0 ? data[0] : 0);
    // A fixed first walk: what the last input left then no longer matters.
    checkEncode(paths, "");
    checkDecode(paths, 0);
    const std::string input =
        size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string item = input.substr(start, end - start);
        const std::uint32_t code = checkEncode(paths, item);
        checkDecode(paths, code);
        checkDecode(paths, code + 1);
        checkDecode(paths, code - 1);
        if (item.size() >= 4) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, item.data(), 4);
            checkDecode(paths, raw);
        }
        start = end + 1;
    }
    return 0;
}
