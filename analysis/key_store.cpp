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

// Far more than the longest line, so a chunk holds many spellings.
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

constexpr std::size_t kLengthBytes = sizeof(std::uint16_t);

// ASCII upper case folded to lower case, as the coder folds it; every other
// byte as it is.
unsigned char lowerCase(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

std::string_view KeyStore::spellingOf(const Record& record) {
    std::uint16_t length = 0;
    std::memcpy(&length, record.spelling - kLengthBytes, kLengthBytes);
    return {record.spelling, length};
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

std::size_t KeyStore::keysAmong(const std::vector<std::string_view>& spellings) const {
    if (sameness_ == Sameness::key) {
        return spellings.size();
    }
    // By the keys' hashes, so that only keys of one hash are compared and
    // no more than one hash's distinct keys are held at a time.
    std::vector<std::pair<std::uint32_t, std::size_t>> byHash;
    byHash.reserve(spellings.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        byHash.emplace_back(hashOf(keyOf(coder_, spellings[i])), i);
    }
    std::sort(byHash.begin(), byHash.end());
    std::size_t keys = 0;
    std::vector<std::string> distinct;  // the keys of the hash in hand
    for (std::size_t k = 0; k < byHash.size(); ++k) {
        if (k == 0 || byHash[k].first != byHash[k - 1].first) {
            distinct.clear();
        }
        std::string key = keyOf(coder_, spellings[byHash[k].second]);
        if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) {
            distinct.push_back(std::move(key));
            ++keys;
        }
    }
    return keys;
}

const char* KeyStore::keep(std::string_view spelling) {
    const std::size_t needed = kLengthBytes + spelling.size();
    if (chunks_.empty() || kChunkBytes - chunkUsed_ < needed) {
        chunks_.push_back(std::make_unique<char[]>(std::max(kChunkBytes, needed)));
        chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    const auto length = static_cast<std::uint16_t>(spelling.size());
    std::memcpy(at, &length, kLengthBytes);
    std::memcpy(at + kLengthBytes, spelling.data(), spelling.size());
    chunkUsed_ += needed;
    return at + kLengthBytes;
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
    // The 2-byte length holds any line: at most kMaxLineBytes.
    records_.push_back(Record{keep(spelling.substr(0, 0xFFFF)), code, hash});
    slots_[slot] = static_cast<std::uint32_t>(records_.size());
    return true;
}

CollisionCounts KeyStore::collisions(const GroupHandler& report) const {
    // Codes and arrival order, sorted: a group is a run of one code.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byCode(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) {
        byCode[r] = {records_[r].code, static_cast<std::uint32_t>(r)};
    }
    std::sort(byCode.begin(), byCode.end());
    CollisionCounts counts;
    SharedCode group;
    for (std::size_t first = 0; first < byCode.size();) {
        std::size_t end = first + 1;
        while (end < byCode.size() && byCode[end].first == byCode[first].first) {
            ++end;
        }
        if (end - first == 1) {
            ++counts.keys;  // one item, one key
            first = end;
            continue;
        }
        // One key has one code, so the keys of a run are all the keys of its code.
        group.code = byCode[first].first;
        group.spellings.clear();
        group.items.clear();
        for (std::size_t k = first; k < end; ++k) {
            group.spellings.push_back(spellingOf(records_[byCode[k].second]));
            group.items.push_back(byCode[k].second);
        }
        group.keys = keysAmong(group.spellings);
        counts.keys += group.keys;
        ++counts.groups;
        counts.collidingItems += end - first;
        if (report) {
            report(group);
        }
        first = end;
    }
    return counts;
}

}  // namespace wordcode
