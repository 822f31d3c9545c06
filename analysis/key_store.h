// The distinct keys of a word list, each with its code and its first
// spelling, for finding the codes that two or more keys share. Memory grows
// with the distinct keys only: per key a 16-byte record, a hash slot of 4
// bytes in a table at most half full, and its first spelling after a 2-byte
// length (a line holds at most 4096 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "word_coder.h"

namespace wordcode {

struct CollisionCounts {
    std::size_t groups = 0;          // codes shared by two or more keys
    std::size_t collidingWords = 0;  // the distinct keys in those groups
};

class KeyStore {
public:
    explicit KeyStore(const WordCoder& coder) : coder_(coder) {}

    // Adds a word with its key (keyOf) and code; false when an earlier word
    // had that key (the two are folded together, which is no collision).
    bool add(std::string_view spelling, std::string_view key, std::uint32_t code);

    std::size_t keys() const { return records_.size(); }

    // Calls report for each code that two or more keys share, in code order,
    // with the first spelling of each key in the order they came, and the
    // keys' places in that order (0 for the first key added), by which a
    // caller finds what it knows of each.
    using GroupHandler =
        std::function<void(std::uint32_t code, const std::vector<std::string_view>& spellings,
                           const std::vector<std::size_t>& keys)>;
    CollisionCounts collisions(const GroupHandler& report = {}) const;

private:
    struct Record {
        const char* spelling;  // in one of the chunks, after its 2-byte length
        std::uint32_t code;
        std::uint32_t hash;  // of the key: compared before the key, reused to grow
    };

    static std::string_view spellingOf(const Record& record);

    bool sameKey(const Record& record, std::string_view key) const;
    const char* keep(std::string_view spelling);
    void grow();

    const WordCoder& coder_;
    std::vector<Record> records_;
    std::vector<std::uint32_t> slots_;  // record index + 1; 0 marks an empty slot
    // Spellings live in chunks that never move, so records can point at them.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
};

}  // namespace wordcode
