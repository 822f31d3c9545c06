// The batch coder reorders each block of items so that neighbours share as
// much of their walks as possible, walks them in that order reusing the
// deepest state shared with the walk before (as the fast paths do), and puts
// each result back in its item's place. The order: words by their first
// symbols, codes by value, each by a radix sort, linear in the block's size;
// a block whose neighbours already share more than a sort would give them
// (a word list in its own order) keeps its order. A walk depends on its own
// symbols or code alone, so the order changes how much work is shared,
// never a result.
#include "batch_coder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "fast_coder.h"
#include "fast_walks.h"
#include "lane_decoder.h"
#include "lane_encoder.h"

namespace wordcode {

// What the vector paths need of a model: the lane decoder's tables, and the
// intervals after each word's first three symbols for the lane encoder.
struct VectorTables {
    LaneTables lanes;
    TripleEntry triples[kTriples];
};

struct BatchCoder::Tables {
    Tables(const ContextTable& table, CoderPath chosen)
        : fast(WordCoder{}, table),
          path(chosen == CoderPath::Automatic       ? BatchCoder::decodePathByDefault()
               : BatchCoder::decodePathRuns(chosen) ? chosen
                                                    : CoderPath::Portable) {
        std::memcpy(model, table, sizeof model);
    }
    ~Tables() { delete lanes.load(std::memory_order_acquire); }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // The lane tables, built by the first encode or decode on a vector path
    // that needs them; null while another thread builds them, or where there
    // was no room for them: that call takes the portable path.
    const VectorTables* laneTables() const;
    // Decodes on the coder's vector path; false where it has none, or none
    // for this capacity, or its tables are not ready.
    bool decodeInLanes(const std::uint32_t* codes, std::size_t count, char* texts,
                       unsigned capacity) const;
    // Encodes in lanes, on either vector path; false as decodeInLanes.
    bool encodeInLanes(const char* const* words, std::size_t count, std::uint32_t* codes) const;

    FastTables fast;
    ContextTable model;
    CoderPath path;
    enum : unsigned char { kUnbuilt, kBuilding, kBuilt };
    mutable std::atomic<unsigned char> laneState{kUnbuilt};
    mutable std::atomic<VectorTables*> lanes{nullptr};
};

const VectorTables* BatchCoder::Tables::laneTables() const {
    if (laneState.load(std::memory_order_acquire) == kBuilt) {
        return lanes.load(std::memory_order_acquire);
    }
    unsigned char unbuilt = kUnbuilt;
    if (!laneState.compare_exchange_strong(unbuilt, kBuilding, std::memory_order_acq_rel)) {
        return nullptr;
    }
    auto* built = new (std::nothrow) VectorTables;
    if (built != nullptr) {
        buildLaneTables(model, built->lanes);
        buildTripleTable(model, fast, built->triples);
    }
    lanes.store(built, std::memory_order_release);
    laneState.store(kBuilt, std::memory_order_release);
    return built;
}

namespace {

// An item of a block: its sort key in the high bits, its place in the
// block in the low kIndexBits; sorting items moves 8 bytes each.
using Item = std::uint64_t;
constexpr unsigned kIndexBits = 16;
constexpr Item kIndexMask = (Item{1} << kIndexBits) - 1;

// Large blocks share more: in a block of n random words from a list, the
// prefix neighbours share grows with log n. The bound keeps the scratch
// fixed whatever the batch's size, and each index within kIndexBits; small
// batches use a block on the stack.
constexpr std::size_t kBlockItems = std::size_t{1} << kIndexBits;
constexpr std::size_t kStackItems = 256;

// Two arrays of items for the radix sort's passes, and a word's symbols
// that its item has no room for: on the heap, once per call, for a large
// batch; on the stack for a small one or when the heap has no room (then
// in blocks of kStackItems).
class Scratch {
public:
    explicit Scratch(std::size_t count) {
        if (count > kStackItems) {
            block_ = std::min(count, kBlockItems);
            heap_.reset(new (std::nothrow) Item[2 * block_]);
            heapTails_.reset(new (std::nothrow) std::uint16_t[block_]);
        }
        if (!heap_ || !heapTails_) {
            block_ = kStackItems;
            heap_.reset();
        }
    }

    std::size_t block() const { return block_; }
    Item* items() { return heap_ ? heap_.get() : stack_; }
    Item* spare() { return items() + block_; }
    std::uint16_t* tails() { return heap_ ? heapTails_.get() : stackTails_; }

private:
    std::size_t block_ = kStackItems;
    std::unique_ptr<Item[]> heap_;
    std::unique_ptr<std::uint16_t[]> heapTails_;
    Item stack_[2 * kStackItems];
    std::uint16_t stackTails_[kStackItems];
};

// Radix digits of 12 bits: two symbols of a word's key at a time, and a
// count table (16 KiB) that stays in the first-level cache.
constexpr unsigned kDigitBits = 12;

// A stable LSD radix sort of items by their bits lowBit to highBit - 1,
// spare holding as many items; returns the array that holds the sorted
// items. A digit that every item shares is skipped: it would move nothing.
Item* sortByBits(Item* items, Item* spare, std::size_t count, unsigned lowBit, unsigned highBit) {
    std::uint32_t counts[std::size_t{1} << kDigitBits];
    for (unsigned shift = lowBit; shift < highBit; shift += kDigitBits) {
        const unsigned bits = std::min(kDigitBits, highBit - shift);
        const Item mask = (Item{1} << bits) - 1;
        std::fill(counts, counts + (std::size_t{1} << bits), 0);
        for (std::size_t i = 0; i < count; ++i) {
            ++counts[(items[i] >> shift) & mask];
        }
        if (counts[(items[0] >> shift) & mask] == count) {
            continue;
        }
        std::uint32_t start = 0;
        for (std::size_t digit = 0; digit <= mask; ++digit) {
            const std::uint32_t size = counts[digit];
            counts[digit] = start;
            start += size;
        }
        for (std::size_t i = 0; i < count; ++i) {
            spare[counts[(items[i] >> shift) & mask]++] = items[i];
        }
        std::swap(items, spare);
    }
    return items;
}

// Whether a block's items already lie grouped, judged by neighbours at
// kSamplePairs places spread over it: when they share, on average, more
// leading key bits than sorting n random keys would give them (about
// log2 n), a sort gains less than it costs. A word list in its own order
// shares far more; a shuffled one about 1 or 2 bits.
constexpr std::size_t kSamplePairs = 64;

template <typename KeyAt>
bool alreadyGrouped(std::size_t count, KeyAt keyAt) {
    if (count < 2) {
        return true;
    }
    const std::size_t pairs = std::min(kSamplePairs, count - 1);
    const std::size_t step = (count - 1) / pairs;
    std::uint64_t sharedBits = 0;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const std::uint64_t differ = keyAt(pair * step) ^ keyAt(pair * step + 1);
        sharedBits += static_cast<unsigned>(std::countl_zero(differ));
    }
    constexpr unsigned kMargin = 4;
    return sharedBits >= (std::bit_width(count) + kMargin) * pairs;
}

// A word's key holds the symbol indices of its first kKeySymbols symbols,
// padding spaces included, the first in the top bits: sorted keys put words
// with the same leading symbols side by side, and the leading bits two keys
// share count the symbols their walks share.
constexpr unsigned kSymbolBits = 6;  // 42 symbols
constexpr unsigned kKeySymbols = 64 / kSymbolBits;
static_assert(kSymbolCount <= 1U << kSymbolBits && kKeySymbols % 2 == 0);

// Where symbol k of a key lies.
constexpr unsigned shiftOfSymbol(unsigned k) {
    return 64 - kSymbolBits * (k + 1);
}

// Two bytes a step: a word's bytes are read up to its NUL and never past.
// The symbols past the word's end are spaces, index 0, as the key starts.
std::uint64_t keyOf(const unsigned char (&indexOf)[256], const char* word) {
    const auto* read = reinterpret_cast<const unsigned char*>(word);
    std::uint64_t key = 0;
    for (unsigned k = 0; k < kKeySymbols; k += 2) {
        const unsigned first = read[k];
        if (first == 0) {
            break;
        }
        const unsigned second = read[k + 1];
        key |= std::uint64_t{indexOf[first]} << shiftOfSymbol(k) | std::uint64_t{indexOf[second]}
                                                                       << shiftOfSymbol(k + 1);
        if (second == 0) {
            break;
        }
    }
    return key;
}

// The same key without a branch: the read position stops at the NUL.
std::uint64_t keyOfSteadily(const unsigned char (&indexOf)[256], const char* word) {
    const auto* read = reinterpret_cast<const unsigned char*>(word);
    std::uint64_t key = 0;
    for (unsigned k = 0; k < kKeySymbols; ++k) {
        key |= std::uint64_t{indexOf[*read]} << shiftOfSymbol(k);
        read += *read != 0 ? 1 : 0;
    }
    return key;
}

unsigned symbolOfKey(std::uint64_t key, unsigned k) {
    return static_cast<unsigned>(key >> shiftOfSymbol(k)) & ((1U << kSymbolBits) - 1);
}

unsigned sharedSymbols(std::uint64_t key, std::uint64_t other) {
    const std::uint64_t differ = key ^ other;
    return differ == 0 ? kKeySymbols
                       : static_cast<unsigned>(std::countl_zero(differ)) / kSymbolBits;
}

// The byte a walk reads for its symbol k: the word's end holds it there.
const unsigned char* byteOfSymbol(const char* word, unsigned k) {
    const auto* read = reinterpret_cast<const unsigned char*>(word);
    for (unsigned i = 0; i < k && *read != 0; ++i) {
        ++read;
    }
    return read;
}

// FastEncoder's walk, with the symbols of a key and the word's bytes only
// past them.
class KeyedEncoder {
public:
    explicit KeyedEncoder(const FastTables& tables) : tables_(tables) {
        after_[0] = State{kFullWidth, 0};
    }

    // word points at the word's pointer, read only when the walk goes past the key.
    std::uint32_t encode(std::uint64_t key, const char* const* word);

private:
    struct State {
        std::uint64_t width;
        std::uint32_t low;
    };

    unsigned symbolAt(unsigned k, std::uint64_t key, const char* const* word,
                      const unsigned char*& read) const;

    const FastTables& tables_;
    std::uint64_t key_ = 0;                   // the last walk's key
    unsigned char symbols_[kMaxWalkSymbols];  // symbol indices of the last walk
    State after_[kMaxWalkSymbols + 1];        // after_[k]: the state after k symbols
    unsigned depth_ = 0;                      // symbols in the last walk
};

std::uint32_t KeyedEncoder::encode(std::uint64_t key, const char* const* word) {
    unsigned k = std::min(sharedSymbols(key, key_), depth_);
    key_ = key;
    // Past the key's symbols the word's bytes tell; read points at symbol k's.
    const unsigned char* read = nullptr;
    if (k == kKeySymbols && depth_ > k) {
        read = byteOfSymbol(*word, k);
        while (k < depth_ && tables_.indexOf[*read] == symbols_[k]) {
            read += *read != 0 ? 1 : 0;
            ++k;
        }
    }
    if (k == depth_ && depth_ > 0) {
        return after_[depth_].low;  // the same walk to its very end
    }
    // The first two symbols' intervals are looked up; either may end the walk.
    if (k == 0) {
        const unsigned first = symbolAt(0, key, word, read);
        symbols_[0] = static_cast<unsigned char>(first);
        after_[1] = State{tables_.firstWidth[first], tables_.firstBase[first]};
        k = 1;
    }
    if (k == 1 && after_[1].width > 1) {
        const unsigned first = symbols_[0];
        const unsigned second = symbolAt(1, key, word, read);
        symbols_[1] = static_cast<unsigned char>(second);
        after_[2] = State{tables_.pairWidth[first][second], tables_.pairBase[first][second]};
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    std::uint32_t low = after_[k].low;
    unsigned previous = symbols_[k - 1];  // k is 1 or more here
    while (width > 1 && k < kMaxWalkSymbols) {
        const unsigned current = symbolAt(k, key, word, read);
        walkToEntry(tables_.scaled[previous], tables_.entryOf[previous][current], width, low);
        symbols_[k] = static_cast<unsigned char>(current);
        ++k;
        after_[k] = State{width, low};
        previous = current;
    }
    depth_ = k;
    return low;
}

// Symbol k of the word: from its key while the key holds it, else from its
// bytes, read pointing at symbol k's byte once it is set.
unsigned KeyedEncoder::symbolAt(unsigned k, std::uint64_t key, const char* const* word,
                                const unsigned char*& read) const {
    if (k < kKeySymbols) {
        return symbolOfKey(key, k);
    }
    if (read == nullptr) {
        read = byteOfSymbol(*word, k);
    }
    const unsigned symbol = tables_.indexOf[*read];
    read += *read != 0 ? 1 : 0;  // past the end the symbol is the space
    return symbol;
}

// FastDecoder's walk, with the first two symbols found by the ends of their
// intervals: in a sorted block they change seldom.
class SortedDecoder {
public:
    explicit SortedDecoder(const FastTables& tables) : tables_(tables) {
        after_[0] = State{kFullWidth, 0};
    }

    // Walks the code; text() then holds its symbols (symbols() of them).
    void decode(std::uint32_t code);
    const char* text() const { return text_; }
    unsigned symbols() const { return depth_; }

private:
    struct State {
        std::uint64_t width;
        std::uint32_t base;  // the interval holds the codes base to base + width - 1
    };

    void enter(unsigned k, unsigned entry, std::uint32_t base, std::uint64_t width);

    const FastTables& tables_;
    char text_[kMaxWalkSymbols];
    unsigned char symbols_[kMaxWalkSymbols];
    State after_[kMaxWalkSymbols + 1];
    unsigned depth_ = 0;
};

void SortedDecoder::decode(std::uint32_t code) {
    // The deepest state of the last walk whose interval holds the code; the
    // intervals nest, and the first one holds every code.
    unsigned k = depth_;
    while (k > 0 && (code < after_[k].base || code - after_[k].base >= after_[k].width)) {
        --k;
    }
    if (k == depth_ && depth_ > 0) {
        return;
    }
    // Each interval ends where the next entry's begins; the first entry
    // ending past the code holds it (2^32 ends each row's last).
    if (k == 0) {
        unsigned entry = 0;
        while (code >= tables_.firstEnd[entry]) {
            ++entry;
        }
        const unsigned symbol = tables_.symbolOf[0][entry];
        enter(0, entry, tables_.firstBase[symbol], tables_.firstWidth[symbol]);
        k = 1;
    }
    if (k == 1 && after_[1].width > 1) {
        const unsigned first = symbols_[0];
        unsigned entry = 0;
        while (code >= tables_.pairEnd[first][entry]) {
            ++entry;
        }
        const unsigned symbol = tables_.symbolOf[first][entry];
        enter(1, entry, tables_.pairBase[first][symbol], tables_.pairWidth[first][symbol]);
        k = 2;
    }
    std::uint64_t width = after_[k].width;
    std::uint32_t value = code - after_[k].base;  // below the width
    unsigned previous = symbols_[k - 1];          // k is 1 or more here
    while (width > 1 && k < kMaxWalkSymbols) {
        const unsigned entry = walkToValue(tables_.scaled[previous], width, value);
        const unsigned symbol = tables_.symbolOf[previous][entry];
        symbols_[k] = static_cast<unsigned char>(symbol);
        text_[k] = tables_.characterOf[previous][entry];
        previous = symbol;
        ++k;
        // The value's offset from the code is the interval's start.
        after_[k] = State{width, code - value};
    }
    depth_ = k;
}

// Takes the entry of symbol k's row (row 0 for the first symbol, the first
// symbol's for the second) as symbol k.
void SortedDecoder::enter(unsigned k, unsigned entry, std::uint32_t base, std::uint64_t width) {
    const unsigned row = k == 0 ? 0 : symbols_[0];
    symbols_[k] = tables_.symbolOf[row][entry];
    text_[k] = tables_.characterOf[row][entry];
    after_[k + 1] = State{width, base};
}

// An encode item holds the key's first kSortedSymbols symbols; the rest of
// the key goes to the word's tail, which rebuilds it.
constexpr unsigned kSortedSymbols = (64 - kIndexBits) / kSymbolBits;
static_assert(kSortedSymbols * kSymbolBits == 64 - kIndexBits);

void encodeBlock(const FastTables& tables, const char* const* words, std::size_t count,
                 std::uint32_t* codes, Scratch& scratch) {
    const auto keyAt = [&](std::size_t i) { return keyOf(tables.indexOf, words[i]); };
    if (alreadyGrouped(count, keyAt)) {
        // Each key taken one word ahead, so that its reads overlap the walk
        // before; the steady form has no branch to mispredict at word ends.
        KeyedEncoder encoder(tables);
        std::uint64_t key = keyOfSteadily(tables.indexOf, words[0]);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t next =
                i + 1 < count ? keyOfSteadily(tables.indexOf, words[i + 1]) : 0;
            codes[i] = encoder.encode(key, words + i);
            key = next;
        }
        return;
    }
    Item* items = scratch.items();
    std::uint16_t* tails = scratch.tails();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t key = keyAt(i);
        items[i] = (key & ~kIndexMask) | i;
        tails[i] = static_cast<std::uint16_t>(key & kIndexMask);
    }
    const Item* sorted = sortByBits(items, scratch.spare(), count, kIndexBits, 64);
    KeyedEncoder encoder(tables);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(sorted[i] & kIndexMask);
        const std::uint64_t key = (sorted[i] & ~kIndexMask) | tails[index];
        codes[index] = encoder.encode(key, words + index);
    }
}

void decodeInto(SortedDecoder& decoder, std::uint32_t code, char* out, unsigned capacity) {
    decoder.decode(code);
    // What the definition leaves: the symbols that fit, then a NUL.
    const unsigned stored = std::min(decoder.symbols(), capacity - 1);
    std::memcpy(out, decoder.text(), stored);
    out[stored] = '\0';
}

void decodeBlock(const FastTables& tables, const std::uint32_t* codes, std::size_t count,
                 char* texts, unsigned capacity, Scratch& scratch) {
    SortedDecoder decoder(tables);
    // A code is a key of 32 bits: its walk follows its leading bits.
    if (alreadyGrouped(count, [codes](std::size_t i) { return std::uint64_t{codes[i]} << 32; })) {
        for (std::size_t i = 0; i < count; ++i) {
            decodeInto(decoder, codes[i], texts + i * capacity, capacity);
        }
        return;
    }
    Item* items = scratch.items();
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = Item{codes[i]} << kIndexBits | i;
    }
    const Item* sorted = sortByBits(items, scratch.spare(), count, kIndexBits, kIndexBits + 32);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(sorted[i] & kIndexMask);
        decodeInto(decoder, static_cast<std::uint32_t>(sorted[i] >> kIndexBits),
                   texts + index * capacity, capacity);
    }
}

}  // namespace

bool BatchCoder::Tables::decodeInLanes(const std::uint32_t* codes, std::size_t count, char* texts,
                                       unsigned capacity) const {
    if (path == CoderPath::Portable || !lanesTakeCapacity(capacity)) {
        return false;
    }
    // Codes already in order share their walks' prefixes, which the portable
    // walks reuse: faster there than walks in lanes, which share nothing.
    const std::size_t sampled = std::min(count, kBlockItems);
    if (alreadyGrouped(sampled, [codes](std::size_t i) { return std::uint64_t{codes[i]} << 32; })) {
        return false;
    }
    const VectorTables* built = laneTables();
    if (built == nullptr) {
        return false;
    }
    return path == CoderPath::Avx512
               ? decodeInLanesAvx512(built->lanes, codes, count, texts, capacity)
               : decodeInLanesAvx2(built->lanes, codes, count, texts, capacity);
}

bool BatchCoder::Tables::encodeInLanes(const char* const* words, std::size_t count,
                                       std::uint32_t* codes) const {
    if (path == CoderPath::Portable || count == 0) {
        return false;
    }
    // Words in a list's order share their walks' prefixes, as codes in order do.
    const std::size_t sampled = std::min(count, kBlockItems);
    if (alreadyGrouped(sampled, [&](std::size_t i) { return keyOf(fast.indexOf, words[i]); })) {
        return false;
    }
    const VectorTables* built = laneTables();
    return built != nullptr &&
           encodeInLanesAvx2(built->lanes, built->triples, fast, words, count, codes);
}

BatchCoder::BatchCoder(const ContextTable& table) : BatchCoder(table, CoderPath::Automatic) {}

BatchCoder::BatchCoder(const ContextTable& table, CoderPath path)
    : tables_(new Tables(table, path)) {}

CoderPath BatchCoder::decodePath() const {
    return tables_->path;
}

BatchCoder::~BatchCoder() = default;
BatchCoder::BatchCoder(BatchCoder&& other) noexcept = default;
BatchCoder& BatchCoder::operator=(BatchCoder&& other) noexcept = default;

void BatchCoder::encode(const char* const* words, std::size_t count, std::uint32_t* codes) const {
    if (tables_->encodeInLanes(words, count, codes)) {
        return;
    }
    Scratch scratch(count);
    for (std::size_t first = 0; first < count; first += scratch.block()) {
        encodeBlock(tables_->fast, words + first, std::min(scratch.block(), count - first),
                    codes + first, scratch);
    }
}

void BatchCoder::decode(const std::uint32_t* codes, std::size_t count, char* texts,
                        unsigned capacity) const {
    if (capacity <= 1) {
        return;  // the definition writes nothing then
    }
    if (tables_->decodeInLanes(codes, count, texts, capacity)) {
        return;
    }
    Scratch scratch(count);
    for (std::size_t first = 0; first < count; first += scratch.block()) {
        decodeBlock(tables_->fast, codes + first, std::min(scratch.block(), count - first),
                    texts + first * capacity, capacity, scratch);
    }
}

}  // namespace wordcode
