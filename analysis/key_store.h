// The distinct items of a word list, each with its code and its first
// spelling, for finding the codes that two or more items share. An item is
// a distinct line, a distinct line once ASCII case is folded, or a distinct
// key, as the caller chooses. Memory grows with the distinct items only: per
// item a 16-byte record, a hash slot of 4 bytes in a table at most half
// full, and its first spelling after a 2-byte length (a line holds at most
// 4096 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "word_coder.h"

namespace wordcode {

// What makes two lines one item.
enum class Sameness {
    line,              // the same bytes
    lineIgnoringCase,  // the same bytes once A to Z are folded to a to z, as the coder folds them
    key,               // the same key (keyOf): lines that differ only by what folding drops
};

struct CollisionCounts {
    std::size_t groups = 0;          // codes shared by two or more items
    std::size_t collidingItems = 0;  // the items in those groups
    std::size_t keys = 0;            // the distinct keys among all items
};

// One code that two or more items share.
struct SharedCode {
    std::uint32_t code = 0;
    std::vector<std::string_view> spellings;  // each item's first spelling, in the order they came
    std::vector<std::size_t> items;           // their places in that order (0 for the first item)
    std::size_t keys = 0;                     // the distinct keys among them
};

class KeyStore {
public:
    explicit KeyStore(const WordCoder& coder, Sameness sameness = Sameness::key)
        : coder_(coder), sameness_(sameness) {}

    // Adds a line with its key (keyOf) and code; false when an earlier line
    // was the same item.
    bool add(std::string_view spelling, std::string_view key, std::uint32_t code);

    std::size_t items() const { return records_.size(); }
    Sameness sameness() const { return sameness_; }

    // Calls report for each code that two or more items share, in code
    // order; the counts cover every item.
    using GroupHandler = std::function<void(const SharedCode& group)>;
    CollisionCounts collisions(const GroupHandler& report = {}) const;

private:
    struct Record {
        const char* spelling;  // in one of the chunks, after its 2-byte length
        std::uint32_t code;
        std::uint32_t hash;  // of the item: compared before the item, reused to grow
    };

    static std::string_view spellingOf(const Record& record);

    std::string_view itemOf(std::string_view spelling, std::string_view key);
    bool sameItem(const Record& record, std::string_view item) const;
    std::size_t keysAmong(const std::vector<std::string_view>& spellings) const;
    const char* keep(std::string_view spelling);
    void grow();

    const WordCoder& coder_;
    Sameness sameness_;
    std::string folded_;  // the item being added, case folded
    std::vector<Record> records_;
    std::vector<std::uint32_t> slots_;  // record index + 1; 0 marks an empty slot
    // Spellings live in chunks that never move, so records can point at them.
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
};

}  // namespace wordcode
