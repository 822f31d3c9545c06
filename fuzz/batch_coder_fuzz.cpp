// Fuzzes the batch coder against the straightforward walks. An input's
// first byte picks the table, as for the fast paths' fuzzer: the built-in
// one, or the highest weights the invariants allow in rows 1 to 41 or in
// row 0 too. Its second byte picks the decode capacity, 0 to 24. The rest is
// a batch of words split at NUL bytes, each in a heap block of exactly its
// size, so that AddressSanitizer catches a read past its NUL. The batch is
// encoded, and its codes, their neighbours and each word's first four bytes
// read as a code are decoded as one batch, with guard bytes on either side
// of the texts; each by the coder's own path and by each path the processor
// runs.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "batch_coder.h"
#include "fuzz_support.h"
#include "fuzz_tables.h"
#include "word_coder.h"

namespace {

using wordcode::BatchCoder;
using wordcode::ContextTable;
using wordcode::fuzz::coder;
using wordcode::fuzz::require;

constexpr unsigned kCapacities = 25;
constexpr std::size_t kGuardBytes = 16;
constexpr char kUnwritten = 0x5A;

// A batch coder over one table, which outlives it, and one on each path
// this processor runs (a path it does not run is the portable one again).
struct Batch {
    explicit Batch(const ContextTable& over)
        : table(over),
          coder(over),
          paths{BatchCoder(over, wordcode::CoderPath::Portable),
                BatchCoder(over, wordcode::CoderPath::Avx2),
                BatchCoder(over, wordcode::CoderPath::Avx512)} {}

    const ContextTable& table;
    BatchCoder coder;
    BatchCoder paths[3];
};

const Batch& batchFor(std::uint8_t choice) {
    static const std::unique_ptr<Batch> batches[] = {
        std::make_unique<Batch>(wordcode::fuzz::tableFor(0)),
        std::make_unique<Batch>(wordcode::fuzz::tableFor(1)),
        std::make_unique<Batch>(wordcode::fuzz::tableFor(2)),
    };
    return *batches[choice % std::size(batches)];
}

std::vector<std::uint32_t> checkEncode(const Batch& batch, const std::vector<std::string>& words) {
    std::vector<std::unique_ptr<char[]>> copies;
    std::vector<const char*> pointers;
    for (const std::string& word : words) {
        copies.push_back(std::make_unique<char[]>(word.size() + 1));
        std::memcpy(copies.back().get(), word.c_str(), word.size() + 1);
        pointers.push_back(copies.back().get());
    }
    std::vector<std::uint32_t> expected(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        expected[i] = coder().encodeWalk(pointers[i], batch.table).code;
    }
    std::vector<std::uint32_t> codes(words.size());
    batch.coder.encode(pointers.data(), pointers.size(), codes.data());
    require(codes == expected);
    for (const BatchCoder& path : batch.paths) {
        std::vector<std::uint32_t> onPath(words.size());
        path.encode(pointers.data(), pointers.size(), onPath.data());
        require(onPath == expected);
    }
    return codes;
}

void checkDecode(const Batch& batch, const std::vector<std::uint32_t>& codes, unsigned capacity) {
    const std::size_t size = kGuardBytes + codes.size() * capacity + kGuardBytes;
    std::vector<char> expected(size, kUnwritten);
    std::vector<char> got(size, kUnwritten);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        coder().decode(codes[i], expected.data() + kGuardBytes + i * capacity, capacity,
                       batch.table);
    }
    batch.coder.decode(codes.data(), codes.size(), got.data() + kGuardBytes, capacity);
    require(got == expected);
    for (const BatchCoder& path : batch.paths) {
        std::vector<char> onPath(size, kUnwritten);
        path.decode(codes.data(), codes.size(), onPath.data() + kGuardBytes, capacity);
        require(onPath == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Batch& batch = batchFor(size > 0 ? data[0] : 0);
    const unsigned capacity = size > 1 ? data[1] % kCapacities : wordcode::kDecodeCapacity;
    const std::string input =
        size > 2 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2) : std::string();
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        words.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::uint32_t> codes;
    const std::vector<std::uint32_t> encoded = checkEncode(batch, words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        codes.insert(codes.end(), {encoded[i], encoded[i] + 1, encoded[i] - 1});
        if (words[i].size() >= 4) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, words[i].data(), 4);
            codes.push_back(raw);
        }
    }
    checkDecode(batch, codes, capacity);
    return 0;
}
