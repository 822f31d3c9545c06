#include "key_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <utility>

#include "normalization.h"
#include "word_analysis.h"

namespace wordcode {

namespace {

// A group's items lie far apart in a long list: their spellings are asked
// for all at once, so that the waits for memory overlap, when they are few
// enough to stay in the cache until they are read.
constexpr std::size_t kPrefetchedItems = 8192;

// Many spellings a chunk; one longer than a chunk gets a chunk of its own.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// A seed drawn afresh in every run: a list cannot be made to pile its keys
// into one run of slots without knowing it, whatever it knows of the hash.
std::uint64_t runSeed() {
    static const std::uint64_t seed = [] {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {
            // No random source: the clock is still unknown to the list.
            return static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return seed;
}

// The last step of a 64-bit mixer: every output bit depends on every input bit.
std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDULL;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ULL;
    return value ^ (value >> 33);
}

// The key's bytes, eight at a time, each block mixed into the seeded state.
std::uint32_t hashOf(std::string_view key) {
    std::uint64_t state = runSeed() ^ key.size();
    for (std::size_t at = 0; at < key.size(); at += 8) {
        std::uint64_t block = 0;
        std::memcpy(&block, key.data() + at, std::min<std::size_t>(8, key.size() - at));
        state = mixed(state ^ block);
    }
    state = mixed(state);
    return static_cast<std::uint32_t>(state ^ (state >> 32));
}

// A spelling's length is kept in 7-bit groups, the lowest first, each byte
// but the last with its top bit set: one byte up to 127 bytes, and no bound.
constexpr std::size_t kMaxLengthBytes = (sizeof(std::size_t) * 8 + 6) / 7;

std::size_t writeLength(std::size_t length, char* out) {
    std::size_t bytes = 0;
    for (; length >= 0x80; length >>= 7) {
        out[bytes++] = static_cast<char>((length & 0x7F) | 0x80);
    }
    out[bytes++] = static_cast<char>(length);
    return bytes;
}

// ASCII upper case folded to lower case, as the coder folds it; every other
// byte as it is.
unsigned char lowerCase(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Orders as objects, not functions, so that the sorts inline them.
constexpr auto byCodeThenItem = [](const CodedItem& a, const CodedItem& b) {
    return a.code != b.code ? a.code < b.code : a.item < b.item;
};

constexpr auto byItem = [](const CodedItem& a, const CodedItem& b) { return a.item < b.item; };

}  // namespace

std::string_view StoredSpelling::operator()(std::uint32_t item) const {
    return store->spelling(item);
}

std::string_view KeyStore::spellingOf(const Record& record) {
    const char* at = record.kept;
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= std::size_t{byte & 0x7FU} << shift;
        if (byte < 0x80) {
            break;
        }
    }
    return {at, length};
}

std::string_view KeyStore::spelling(std::size_t item) const {
    return spellingOf(records_[item]);
}

std::string_view KeyStore::itemOf(std::string_view spelling, std::string_view key) {
    switch (sameness_) {
        case Sameness::line: return spelling;
        case Sameness::key: return key;
        case Sameness::lineIgnoringCase: break;
    }
    folded_.assign(spelling);
    for (char& c : folded_) {
        c = static_cast<char>(lowerCase(static_cast<unsigned char>(c)));
    }
    return folded_;
}

bool KeyStore::sameItem(const Record& record, std::string_view item) const {
    // The stored spelling made an item byte by byte, without building it.
    const std::string_view spelling = spellingOf(record);
    if (sameness_ == Sameness::line) {
        return spelling == item;
    }
    if (sameness_ == Sameness::lineIgnoringCase) {
        if (spelling.size() != item.size()) {
            return false;
        }
        for (std::size_t i = 0; i < spelling.size(); ++i) {
            if (lowerCase(static_cast<unsigned char>(spelling[i])) !=
                static_cast<unsigned char>(item[i])) {
                return false;
            }
        }
        return true;
    }
    std::size_t i = 0;
    for (; i < spelling.size(); ++i) {
        const auto normal = normalizedByte(coder_, static_cast<unsigned char>(spelling[i]));
        if (i < item.size()) {
            if (normal != static_cast<unsigned char>(item[i])) {
                return false;
            }
        } else if (normal != ' ') {
            return false;  // the spelling goes on past the key with a symbol
        }
    }
    return i >= item.size();
}

void KeyStore::prefetchSpellings(const CodedItem* first, const CodedItem* end) const {
#if defined(__GNUC__)
    for (const CodedItem* at = first; at != end; ++at) {
        __builtin_prefetch(records_[at->item].kept);
    }
#else
    static_cast<void>(first);
    static_cast<void>(end);
#endif
}

std::size_t KeyStore::keysOfOneHash(const CodedItem* first, const CodedItem* end) const {
    if (end - first == 1) {
        return 1;
    }
    std::vector<std::string> distinct;
    for (const CodedItem* at = first; at != end; ++at) {
        std::string key = keyOf(coder_, spelling(at->item));
        if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) {
            distinct.push_back(std::move(key));
        }
    }
    return distinct.size();
}

std::size_t KeyStore::keysAmong(CodedItem* first, CodedItem* end) const {
    if (sameness_ == Sameness::key) {
        return static_cast<std::size_t>(end - first);
    }
    // The items' code, the same for all, gives way for a while to the hash
    // of their keys: sorted by it, only keys of one hash are compared, and
    // nothing is held that grows with the group.
    const std::uint32_t code = first->code;
    for (CodedItem* at = first; at != end; ++at) {
        at->code = hashOf(keyOf(coder_, spelling(at->item)));
    }
    std::sort(first, end, byCodeThenItem);
    std::size_t keys = 0;
    for (const CodedItem* at = first; at != end;) {
        const CodedItem* hashEnd = at + 1;
        while (hashEnd != end && hashEnd->code == at->code) {
            ++hashEnd;
        }
        keys += keysOfOneHash(at, hashEnd);
        at = hashEnd;
    }
    for (CodedItem* at = first; at != end; ++at) {
        at->code = code;
    }
    std::sort(first, end, byItem);  // back in the order they came
    return keys;
}

const char* KeyStore::keep(std::string_view spelling) {
    char length[kMaxLengthBytes];
    const std::size_t lengthBytes = writeLength(spelling.size(), length);
    const std::size_t needed = lengthBytes + spelling.size();
    if (chunkLeft_ < needed) {
        // Not zeroed: the pages of a chunk cost memory only once they are written.
        const std::size_t size = std::max(kChunkBytes, needed);
        chunks_.push_back(std::unique_ptr<char[]>(new char[size]));
        chunkFree_ = chunks_.back().get();
        chunkLeft_ = size;
    }
    char* kept = chunkFree_;
    std::memcpy(kept, length, lengthBytes);
    std::memcpy(kept + lengthBytes, spelling.data(), spelling.size());
    chunkFree_ += needed;
    chunkLeft_ -= needed;
    return kept;
}

void KeyStore::grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t r = 0; r < records_.size(); ++r) {
        std::size_t slot = records_[r].hash & mask;
        while (slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = static_cast<std::uint32_t>(r + 1);
    }
    slots_ = std::move(slots);
}

bool KeyStore::add(std::string_view spelling, std::string_view key, std::uint32_t code) {
    if ((records_.size() + 1) * 2 > slots_.size()) {
        grow();  // at most half full, so that probes stay short
    }
    const std::string_view item = itemOf(spelling, key);
    const std::uint32_t hash = hashOf(item);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Record& record = records_[slots_[slot] - 1];
        if (record.hash == hash && sameItem(record, item)) {
            return false;
        }
    }
    // Kept whole, as it is compared: a line is one item with itself alone.
    records_.push_back(Record{keep(spelling), code, hash});
    slots_[slot] = static_cast<std::uint32_t>(records_.size());
    return true;
}

CollisionCounts KeyStore::collisions(const GroupHandler& report) const {
    // Codes and places, sorted: a group is a run of one code, its items in
    // the order they came.
    std::vector<CodedItem> byCode(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) {
        byCode[r] = {records_[r].code, static_cast<std::uint32_t>(r)};
    }
    std::sort(byCode.begin(), byCode.end(), byCodeThenItem);
    CollisionCounts counts;
    for (std::size_t first = 0; first < byCode.size();) {
        std::size_t end = first + 1;
        while (end < byCode.size() && byCode[end].code == byCode[first].code) {
            ++end;
        }
        const std::size_t size = end - first;
        if (size == 1) {
            ++counts.keys;  // one item, one key
            first = end;
            continue;
        }
        // One key has one code, so the keys of a run are all the keys of its code.
        CodedItem* const run = byCode.data() + first;
        if (size <= kPrefetchedItems) {
            prefetchSpellings(run, run + size);
        }
        const std::size_t keys = keysAmong(run, run + size);
        counts.keys += keys;
        ++counts.groups;
        counts.collidingItems += size;
        if (report) {
            report(SharedCode{
                run->code, {run, size, StoredSpelling{this}}, {run, size, ItemPlace{}}, keys});
        }
        first = end;
    }
    return counts;
}

}  // namespace wordcode
