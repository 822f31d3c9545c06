// The distinct items of a word list, each with its code and its first
// spelling, for finding the codes that two or more items share. An item is
// a distinct line, a distinct line once ASCII case is folded, or a distinct
// key, as the caller chooses; lines of any length are kept and compared
// whole. Memory grows with the distinct items only: per item a 16-byte
// record, a hash slot of 4 bytes in a table at most half full, and its first
// spelling after its length (one byte up to 127 bytes); finding the groups
// adds 8 bytes an item, and reporting them nothing that grows with a group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

class KeyStore;

// An item's code and its place in the order items came (0 for the first).
struct CodedItem {
    std::uint32_t code;
    std::uint32_t item;
};

// The items of a group, in the order they came, each as Read gives it from
// the item's place: a view into the store, valid while the group is reported.
template <typename Read>
class GroupItems {
public:
    using value_type = decltype(std::declval<const Read&>()(std::uint32_t{}));

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = GroupItems::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        iterator() = default;
        iterator(const CodedItem* at, const Read* read) : at_(at), read_(read) {}
        value_type operator*() const { return (*read_)(at_->item); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        const CodedItem* at_ = nullptr;
        const Read* read_ = nullptr;
    };

    GroupItems(const CodedItem* first, std::size_t size, Read read)
        : first_(first), size_(size), read_(read) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    value_type operator[](std::size_t i) const { return read_(first_[i].item); }
    iterator begin() const { return {first_, &read_}; }
    iterator end() const { return {first_ + size_, &read_}; }

private:
    const CodedItem* first_;
    std::size_t size_;
    Read read_;
};

// An item's place as it is.
struct ItemPlace {
    std::size_t operator()(std::uint32_t item) const { return item; }
};

// An item's first spelling, from the store that holds it.
struct StoredSpelling {
    const KeyStore* store;
    std::string_view operator()(std::uint32_t item) const;
};

// One code that two or more items share.
struct SharedCode {
    std::uint32_t code = 0;
    GroupItems<StoredSpelling> spellings;  // each item's first spelling, in the order they came
    GroupItems<ItemPlace> items;           // their places in that order (0 for the first item)
    std::size_t keys = 0;                  // the distinct keys among them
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
    // The first spelling of the item at this place in the order they came.
    std::string_view spelling(std::size_t item) const;

    // Calls report for each code that two or more items share, in code
    // order; the counts cover every item.
    using GroupHandler = std::function<void(const SharedCode& group)>;
    CollisionCounts collisions(const GroupHandler& report = {}) const;

private:
    struct Record {
        const char* kept;  // in one of the chunks: the spelling's length, then its bytes
        std::uint32_t code;
        std::uint32_t hash;  // of the item: compared before the item, reused to grow
    };

    static std::string_view spellingOf(const Record& record);

    std::string_view itemOf(std::string_view spelling, std::string_view key);
    bool sameItem(const Record& record, std::string_view item) const;
    void prefetchSpellings(const CodedItem* first, const CodedItem* end) const;
    // The distinct keys among a group's items, the run left as it was found.
    std::size_t keysAmong(CodedItem* first, CodedItem* end) const;
    std::size_t keysOfOneHash(const CodedItem* first, const CodedItem* end) const;
    const char* keep(std::string_view spelling);
    void grow();

    const WordCoder& coder_;
    Sameness sameness_;
    std::string folded_;  // the item being added, case folded
    std::vector<Record> records_;
    std::vector<std::uint32_t> slots_;  // record index + 1; 0 marks an empty slot
    // Spellings live in chunks that never move, so records can point at them.
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* chunkFree_ = nullptr;  // where the last chunk's free bytes begin
    std::size_t chunkLeft_ = 0;  // and how many there are
};

}  // namespace wordcode
