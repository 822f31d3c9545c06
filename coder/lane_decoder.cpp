#include "lane_decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "normalization.h"
#include "slice_rule.h"

#if defined(__x86_64__)
#include "lane_vectors.h"
#endif

namespace wordcode {

void buildLaneTables(const ContextTable& table, LaneTables& tables) {
    buildPrefixTable(table, tables.prefix);
    std::fill(std::begin(tables.packed), std::end(tables.packed), 0);
    for (unsigned row = 0; row < kSymbolCount; ++row) {
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            const unsigned char character = table[row][entry].symbol;
            const std::uint32_t twiceWeight =
                entry < kTestedEntries ? 2U * table[row][entry].weight : 0;
            tables.packed[row * kLaneRowEntries + entry] =
                twiceWeight | std::uint32_t{character} << kCharacterShift |
                std::uint32_t{kAlphabetTables.symbolIndex[character]} << kNextRowShift |
                (entry == kTestedEntries ? kWholeRest : 0);
        }
    }
    std::uint64_t start = 0;
    std::uint64_t width = kFullWidth;
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const std::uint64_t slice =
            entry == kTestedEntries ? width : sliceOf(width, table[0][entry].weight);
        FirstSymbol& first = tables.first[entry];
        first.end = start + slice;
        first.base = static_cast<std::uint32_t>(start);
        first.width = static_cast<std::uint32_t>(slice);  // below 2^32: entry 0 took some
        first.row = kAlphabetTables.symbolIndex[table[0][entry].symbol];
        std::fill(std::begin(first.text), std::end(first.text),
                  static_cast<char>(table[0][entry].symbol));
        start += slice;
        width -= slice;
    }
}

constexpr unsigned kLongestCapacity = 4096;

bool lanesTakeCapacity(unsigned capacity) {
    return capacity >= 2 && capacity <= kLongestCapacity;
}

#if defined(__x86_64__)

namespace {

using namespace lanes;  // the AVX2 pieces the lane coders share

// Every place in a run of texts, shifted left by 8 so that a log entry holds
// a character below it, stays below 2^32: runs are cut so that their texts
// and a walk's length past the last one lie below 2^24 bytes.
constexpr std::size_t kRunBytes = (std::size_t{1} << 24) - 512;

// A lane's state. width is what is left of the row's interval; distance is
// the width less the value being decoded, which stays the same along a row,
// held as distance ^ 2^31 so that a signed compare orders it unsigned
// (distance 0, which nothing matches, parks a lane); index is row * 64 +
// entry; at and last are the places of the next character and of the text's
// last byte, shifted left by 8 (a log entry holds the character below).
struct Lane {
    std::uint32_t width;
    std::uint32_t distance;
    std::uint32_t index;
    std::uint32_t at;
    std::uint32_t last;
};

constexpr std::uint32_t kSignBias = 0x80000000;
constexpr Lane kParkedLane{2, kSignBias, kParkingRow* kLaneRowEntries, 0, 0};
constexpr unsigned kPlaceShift = 8;
constexpr std::uint32_t kPlaceStep = 1U << kPlaceShift;

struct Run {
    // The log and the ring are left uninitialised: only what is written is read.
    Run(const LaneTables& over, const std::uint32_t* runCodes, std::size_t runCount, char* runTexts,
        unsigned runCapacity)
        : tables(over), codes(runCodes), count(runCount), texts(runTexts), capacity(runCapacity) {}

    const LaneTables& tables;
    const std::uint32_t* codes;
    std::size_t count;
    std::size_t next = 0;  // the next code to make a start of
    char* texts;
    unsigned capacity;
    std::size_t laneItems = 0;  // codes whose walks go to lanes
    std::size_t ended = 0;      // walks ended in lanes
    std::size_t made = 0;       // starts made into the ring
    std::size_t taken = 0;      // starts taken from it
    std::size_t logged = 0;
    alignas(32) std::uint32_t ring[5][kRingEntries + kRingSpill];
    std::uint32_t log[kLogEntries + kLogRoom];
};

void flushLog(Run& run) {
    // Copies, so that the stores of characters, which may alias anything,
    // do not make each round read them again.
    char* const texts = run.texts;
    const std::uint32_t* const log = run.log;
    const std::size_t logged = run.logged;
    for (std::size_t i = 0; i < logged; ++i) {
        texts[log[i] >> kPlaceShift] = static_cast<char>(log[i] & 0xFF);
    }
    run.logged = 0;
}

void putInRing(Run& run, const Lane& lane) {
    writeStart(run.ring, run.made++ % kRingEntries,
               {lane.width, lane.distance, lane.index, lane.at, lane.last});
}

// The kPrefixSymbols characters of an entry whose array text ends at or
// before its end, in the low bytes of a word: one 8-byte load, as a copy of
// 6 bytes into a word goes through two stores that a load cannot forward.
template <typename Entry>
std::uint64_t charactersOf(const Entry& entry) {
    constexpr std::size_t kAt = offsetof(Entry, text) + kPrefixSymbols - sizeof(std::uint64_t);
    static_assert(offsetof(Entry, text) + kPrefixSymbols <= sizeof(Entry) && kAt < sizeof(Entry));
    std::uint64_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&entry) + kAt, sizeof word);
    return word >> (8 * (sizeof(std::uint64_t) - kPrefixSymbols));
}

// Writes the first count (1 to kPrefixSymbols) characters into text: where
// 8 bytes from it lie in the run's texts, by one store over what they hold
// (no later text has been written yet: starts are made in order).
void writePrefix(const Run& run, char* text, std::uint64_t characters, unsigned count) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    if (text + kWord <= run.texts + run.count * run.capacity) {
        std::uint64_t held = 0;
        std::memcpy(&held, text, kWord);
        const std::uint64_t mask = (std::uint64_t{1} << (8 * count)) - 1;
        held = (held & ~mask) | (characters & mask);
        std::memcpy(text, &held, kWord);
        return;
    }
    for (unsigned k = 0; k < count; ++k) {
        text[k] = static_cast<char>(characters >> (8 * k));
    }
}

// The start of the next code's walk past the prefix table's symbols, which
// go straight into its text (the lane's own symbols come after them); a walk
// that ends at its first symbol is done here. Parked lanes once no code is left.
Lane startOf(Run& run, std::size_t item) {
    const std::uint32_t code = run.codes[item];
    const PrefixEntry& prefix = run.tables.prefix[code >> kPrefixBlockShift];
    const auto place = static_cast<std::uint32_t>(item * run.capacity);
    char* text = run.texts + place;
    std::uint32_t base = prefix.base;
    std::uint32_t width = prefix.width;
    unsigned row = prefix.row;
    unsigned symbols = prefix.symbols;
    std::uint64_t characters = charactersOf(prefix);
    if (symbols == 0) {
        unsigned entry = 0;
        while (code >= run.tables.first[entry].end) {
            ++entry;
        }
        const FirstSymbol& first = run.tables.first[entry];
        if (first.width == 1) {
            text[0] = first.text[0];
            text[1] = '\0';
            return kParkedLane;
        }
        base = first.base;
        width = first.width;
        row = first.row;
        symbols = 1;
        characters = charactersOf(first);
    }
    // Past the capacity the NUL written at the end overwrites the last one.
    writePrefix(run, text, characters, std::min(symbols, run.capacity));
    return Lane{width, (width - (code - base)) ^ kSignBias, row * kLaneRowEntries,
                (place + symbols) << kPlaceShift, (place + run.capacity - 1) << kPlaceShift};
}

void fillRing(Run& run) {
    if (run.made - run.taken >= kRingLow) {
        return;
    }
    constexpr std::size_t kPrefetchAhead = 64;
    while (run.made - run.taken < kRingFull) {
        if (run.next >= run.count) {
            putInRing(run, kParkedLane);
            continue;
        }
        const std::size_t item = run.next++;
        if (item + kPrefetchAhead < run.count) {
            // The prefix entry, and the text, which startOf reads before it writes.
            __builtin_prefetch(
                &run.tables.prefix[run.codes[item + kPrefetchAhead] >> kPrefixBlockShift]);
            __builtin_prefetch(run.texts + (item + kPrefetchAhead) * run.capacity, 1);
        }
        const Lane lane = startOf(run, item);
        if (lane.distance != kSignBias) {
            putInRing(run, lane);
            ++run.laneItems;
        }
    }
}

struct Lanes8 {
    __m256i width;
    __m256i distance;
    __m256i index;
    __m256i at;
    __m256i last;
};

WORDCODE_AVX2 inline void appendToLog(Run& run, Cursor& cursor, __m256i entries, unsigned mask) {
    cursor.logged += storePacked8(run.log + cursor.logged, entries, mask);
}

// The lanes of mask take the next starts of the ring.
WORDCODE_AVX2 inline void takeStarts(Run& run, Cursor& cursor, Lanes8& lanes, unsigned mask,
                                     __m256i chosen) {
    const std::size_t at = cursor.taken % kRingEntries;
    cursor.taken += static_cast<unsigned>(__builtin_popcount(mask));
    __m256i* fields[5] = {&lanes.width, &lanes.distance, &lanes.index, &lanes.at, &lanes.last};
    for (unsigned field = 0; field < 5; ++field) {
        *fields[field] = takeInto8(*fields[field], run.ring[field] + at, mask, chosen);
    }
}

constexpr unsigned kStepEntries = 4;

// Four entries of each lane's row a step: the entry and the three after it.
// The value lies in an entry's slice when the width less the slices up to
// it lies below the distance. A lane stops at the first entry that leaves a
// width below max(distance, 2): it found that entry's symbol, or, where the
// width left is 1, goes straight to entry 41, as every slice of the entries
// before it is then empty. One that takes a slice of 1 ends there.
template <bool kDraining>
WORDCODE_AVX2 inline void stepLanes8(Run& run, Cursor& cursor, Lanes8& lanes) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bias = _mm256_set1_epi32(static_cast<int>(kSignBias));
    __m256i entries[kStepEntries];
    packedQuads8(run.tables.packed, lanes.index, entries);
    const __m256i reach =
        _mm256_max_epi32(lanes.distance, _mm256_set1_epi32(static_cast<int>(kSignBias + 2)));
    // widths[k] is the width at entry k, rests[k] what is left past it:
    // the next width, but 0 at entry 41, which takes the whole width, a
    // blend kept off the chain of widths (none is read past entry 41).
    __m256i widths[kStepEntries + 1];
    __m256i rests[kStepEntries];
    __m256i stops[kStepEntries];
    widths[0] = lanes.width;
    for (unsigned k = 0; k < kStepEntries; ++k) {
        widths[k + 1] = restPast8(widths[k], entries[k]);
        rests[k] = select8(widths[k + 1], _mm256_setzero_si256(), entries[k]);
        stops[k] = _mm256_cmpgt_epi32(reach, _mm256_xor_si256(rests[k], bias));
    }
    // The first entry the lane stopped at, else the last one.
    __m256i taken = entries[kStepEntries - 1];
    __m256i takenWidth = widths[kStepEntries - 1];
    __m256i takenRest = rests[kStepEntries - 1];
    for (unsigned k = kStepEntries - 1; k-- > 0;) {
        taken = select8(taken, entries[k], stops[k]);
        takenWidth = select8(takenWidth, widths[k], stops[k]);
        takenRest = select8(takenRest, rests[k], stops[k]);
    }
    const __m256i found = _mm256_cmpgt_epi32(lanes.distance, _mm256_xor_si256(takenRest, bias));
    const __m256i takenSlice = _mm256_sub_epi32(takenWidth, takenRest);
    const __m256i ended = _mm256_and_si256(found, _mm256_cmpeq_epi32(takenSlice, one));

    // Each symbol found goes to the log, and the NUL after each last one.
    const __m256i character =
        _mm256_and_si256(_mm256_srli_epi32(taken, kCharacterShift), _mm256_set1_epi32(0xFF));
    appendToLog(run, cursor, _mm256_or_si256(_mm256_min_epu32(lanes.at, lanes.last), character),
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(found))));
    lanes.at = _mm256_add_epi32(lanes.at, _mm256_and_si256(found, _mm256_set1_epi32(kPlaceStep)));
    const auto endedMask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ended)));

    // A lane that found nothing goes on past the four entries (the width left
    // is then 2 or more), or to entry 41 where it stopped with a width of 1.
    const __m256i toLast = _mm256_cmpeq_epi32(takenRest, one);
    const __m256i nextRow =
        _mm256_and_si256(_mm256_srli_epi32(taken, kNextRowShift - 6), _mm256_set1_epi32(0xFC0));
    const __m256i lastEntry =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(kLaneRowEntries - 1), lanes.index),
                        _mm256_set1_epi32(kTestedEntries));
    __m256i index =
        select8(_mm256_add_epi32(lanes.index, _mm256_set1_epi32(kStepEntries)), lastEntry, toLast);
    index = select8(index, nextRow, found);
    if constexpr (kDraining) {
        // Parked lanes step along their row and must stay in it.
        index = _mm256_min_epu32(index, _mm256_set1_epi32(kLaneRows * kLaneRowEntries - 1));
    }
    lanes.index = index;
    lanes.width = select8(takenRest, takenSlice, found);
    lanes.distance = _mm256_sub_epi32(lanes.distance, _mm256_and_si256(found, takenRest));
    // The NULs and the refill without a branch: walks end at about one step
    // of a vector in three, too irregularly to predict, and a mispredicted
    // branch would stall all three vectors' steps in flight.
    appendToLog(run, cursor, _mm256_min_epu32(lanes.at, lanes.last), endedMask);
    cursor.ended += static_cast<unsigned>(__builtin_popcount(endedMask));
    takeStarts(run, cursor, lanes, endedMask, ended);
}

WORDCODE_AVX2 void decodeRunAvx2(Run& run) {
    constexpr unsigned kGroups = 3;
    fillRing(run);
    Cursor cursor{0, 0, 0};
    Lanes8 groups[kGroups];
    for (Lanes8& group : groups) {
        group = Lanes8{};
        takeStarts(run, cursor, group, 0xFF, _mm256_set1_epi32(-1));
    }
    while (cursor.ended < run.laneItems || run.next < run.count) {
        run.taken = cursor.taken;
        fillRing(run);
        // Steps enough to fill a part of the log, between the checks.
        for (unsigned steps = 0; steps < 32 && cursor.logged <= kLogEntries; ++steps) {
            if (run.next < run.count) {
                for (Lanes8& group : groups) {
                    stepLanes8<false>(run, cursor, group);
                }
            } else {
                for (Lanes8& group : groups) {
                    stepLanes8<true>(run, cursor, group);
                }
            }
            if (cursor.taken + std::size_t{kGroups} * 8 > run.made ||
                cursor.ended >= run.laneItems) {
                break;  // the ring may run short, or every walk has ended
            }
        }
        if (cursor.logged > kLogEntries) {
            run.logged = cursor.logged;
            flushLog(run);
            cursor.logged = 0;
        }
    }
    run.logged = cursor.logged;
    flushLog(run);
}

// The same steps in 16 lanes with AVX-512: mask registers instead of
// blends, and compress and expand instructions instead of permutations.
// g++ 12 warns of the undefined vectors its own intrinsics start from.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define WORDCODE_AVX512 __attribute__((target("avx2,avx512f,avx512bw,popcnt")))

struct Lanes16 {
    __m512i width;
    __m512i distance;
    __m512i index;
    __m512i at;
    __m512i last;
};

WORDCODE_AVX512 inline void takeStarts16(Run& run, Cursor& cursor, Lanes16& lanes,
                                         __mmask16 chosen) {
    const std::size_t at = cursor.taken % kRingEntries;
    cursor.taken += static_cast<unsigned>(__builtin_popcount(chosen));
    __m512i* fields[5] = {&lanes.width, &lanes.distance, &lanes.index, &lanes.at, &lanes.last};
    for (unsigned field = 0; field < 5; ++field) {
        *fields[field] = _mm512_mask_expand_epi32(*fields[field], chosen,
                                                  _mm512_loadu_si512(run.ring[field] + at));
    }
}

WORDCODE_AVX512 inline void appendToLog16(Run& run, Cursor& cursor, __m512i entries,
                                          __mmask16 mask) {
    // A compress into a register and a whole store: the compress that
    // stores is microcoded and many times slower on some processors.
    _mm512_storeu_si512(run.log + cursor.logged, _mm512_maskz_compress_epi32(mask, entries));
    cursor.logged += static_cast<unsigned>(__builtin_popcount(mask));
}

// As packedQuads8, in 16 lanes: lanes j, j + 4, j + 8 and j + 12 share a
// vector, and a 4 by 4 transpose of each 128-bit quarter sorts them.
WORDCODE_AVX512 inline void packedQuads16(const std::uint32_t* packed, __m512i index,
                                          __m512i (&entries)[4]) {
    alignas(64) std::uint32_t at[16];
    _mm512_store_si512(at, index);
    __m512i quads[4];
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const auto quad = [&](std::size_t of) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + at[of]));
        };
        __m512i vector = _mm512_castsi128_si512(quad(lane));
        vector = _mm512_inserti32x4(vector, quad(lane + 4), 1);
        vector = _mm512_inserti32x4(vector, quad(lane + 8), 2);
        quads[lane] = _mm512_inserti32x4(vector, quad(lane + 12), 3);
    }
    const __m512i low01 = _mm512_unpacklo_epi32(quads[0], quads[1]);
    const __m512i high01 = _mm512_unpackhi_epi32(quads[0], quads[1]);
    const __m512i low23 = _mm512_unpacklo_epi32(quads[2], quads[3]);
    const __m512i high23 = _mm512_unpackhi_epi32(quads[2], quads[3]);
    entries[0] = _mm512_unpacklo_epi64(low01, low23);
    entries[1] = _mm512_unpackhi_epi64(low01, low23);
    entries[2] = _mm512_unpacklo_epi64(high01, high23);
    entries[3] = _mm512_unpackhi_epi64(high01, high23);
}

// As restPast8, in 16 lanes.
WORDCODE_AVX512 inline __m512i restPast16(__m512i width, __m512i packed) {
    const __m512i twiceWeights = _mm512_shuffle_epi8(
        packed,
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13)));
    const __m512i high = _mm512_mulhi_epu16(width, twiceWeights);
    const __m512i low = _mm512_srli_epi32(_mm512_mullo_epi16(width, twiceWeights), 16);
    const __m512i slice = _mm512_max_epu32(_mm512_add_epi32(high, low), _mm512_set1_epi32(1));
    return _mm512_sub_epi32(width, slice);
}

// The steps of stepLanes8, with a mask register for each vector mask.
template <bool kDraining>
WORDCODE_AVX512 inline void stepLanes16(Run& run, Cursor& cursor, Lanes16& lanes) {
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i bias = _mm512_set1_epi32(static_cast<int>(kSignBias));
    __m512i entries[kStepEntries];
    packedQuads16(run.tables.packed, lanes.index, entries);
    const __m512i reach =
        _mm512_max_epi32(lanes.distance, _mm512_set1_epi32(static_cast<int>(kSignBias + 2)));
    __m512i widths[kStepEntries + 1];
    __m512i rests[kStepEntries];
    __mmask16 stops[kStepEntries];
    widths[0] = lanes.width;
    for (unsigned k = 0; k < kStepEntries; ++k) {
        widths[k + 1] = restPast16(widths[k], entries[k]);
        const __mmask16 wholeRest = _mm512_cmplt_epi32_mask(entries[k], _mm512_setzero_si512());
        rests[k] = _mm512_mask_mov_epi32(widths[k + 1], wholeRest, _mm512_setzero_si512());
        stops[k] = _mm512_cmpgt_epi32_mask(reach, _mm512_xor_si512(rests[k], bias));
    }
    __m512i taken = entries[kStepEntries - 1];
    __m512i takenWidth = widths[kStepEntries - 1];
    __m512i takenRest = rests[kStepEntries - 1];
    for (unsigned k = kStepEntries - 1; k-- > 0;) {
        taken = _mm512_mask_mov_epi32(taken, stops[k], entries[k]);
        takenWidth = _mm512_mask_mov_epi32(takenWidth, stops[k], widths[k]);
        takenRest = _mm512_mask_mov_epi32(takenRest, stops[k], rests[k]);
    }
    const __mmask16 found =
        _mm512_cmpgt_epi32_mask(lanes.distance, _mm512_xor_si512(takenRest, bias));
    const __m512i takenSlice = _mm512_sub_epi32(takenWidth, takenRest);
    const __mmask16 ended = found & _mm512_cmpeq_epi32_mask(takenSlice, one);

    const __m512i character =
        _mm512_and_si512(_mm512_srli_epi32(taken, kCharacterShift), _mm512_set1_epi32(0xFF));
    appendToLog16(run, cursor, _mm512_or_si512(_mm512_min_epu32(lanes.at, lanes.last), character),
                  found);
    lanes.at = _mm512_mask_add_epi32(lanes.at, found, lanes.at, _mm512_set1_epi32(kPlaceStep));

    const __mmask16 toLast = _mm512_cmpeq_epi32_mask(takenRest, one);
    const __m512i nextRow =
        _mm512_and_si512(_mm512_srli_epi32(taken, kNextRowShift - 6), _mm512_set1_epi32(0xFC0));
    const __m512i lastEntry =
        _mm512_or_si512(_mm512_andnot_si512(_mm512_set1_epi32(kLaneRowEntries - 1), lanes.index),
                        _mm512_set1_epi32(kTestedEntries));
    __m512i index = _mm512_mask_mov_epi32(
        _mm512_add_epi32(lanes.index, _mm512_set1_epi32(kStepEntries)), toLast, lastEntry);
    index = _mm512_mask_mov_epi32(index, found, nextRow);
    if constexpr (kDraining) {
        index = _mm512_min_epu32(index, _mm512_set1_epi32(kLaneRows * kLaneRowEntries - 1));
    }
    lanes.index = index;
    lanes.width = _mm512_mask_mov_epi32(takenRest, found, takenSlice);
    lanes.distance = _mm512_mask_sub_epi32(lanes.distance, found, lanes.distance, takenRest);
    appendToLog16(run, cursor, _mm512_min_epu32(lanes.at, lanes.last), ended);
    cursor.ended += static_cast<unsigned>(__builtin_popcount(ended));
    takeStarts16(run, cursor, lanes, ended);
}

WORDCODE_AVX512 void decodeRunAvx512(Run& run) {
    constexpr unsigned kGroups = 2;
    fillRing(run);
    Cursor cursor{0, 0, 0};
    Lanes16 groups[kGroups];
    for (Lanes16& group : groups) {
        group = Lanes16{_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                        _mm512_setzero_si512(), _mm512_setzero_si512()};
        takeStarts16(run, cursor, group, 0xFFFF);
    }
    while (cursor.ended < run.laneItems || run.next < run.count) {
        run.taken = cursor.taken;
        fillRing(run);
        for (unsigned steps = 0; steps < 32 && cursor.logged <= kLogEntries; ++steps) {
            if (run.next < run.count) {
                for (Lanes16& group : groups) {
                    stepLanes16<false>(run, cursor, group);
                }
            } else {
                for (Lanes16& group : groups) {
                    stepLanes16<true>(run, cursor, group);
                }
            }
            if (cursor.taken + std::size_t{kGroups} * 16 > run.made ||
                cursor.ended >= run.laneItems) {
                break;
            }
        }
        if (cursor.logged > kLogEntries) {
            run.logged = cursor.logged;
            flushLog(run);
            cursor.logged = 0;
        }
    }
    run.logged = cursor.logged;
    flushLog(run);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <void (*decodeRun)(Run&)>
bool decodeInRuns(const LaneTables& tables, const std::uint32_t* codes, std::size_t count,
                  char* texts, unsigned capacity) {
    if (!lanesTakeCapacity(capacity)) {
        return false;
    }
    const std::size_t runItems = kRunBytes / capacity;
    for (std::size_t first = 0; first < count; first += runItems) {
        Run run(tables, codes + first, std::min(runItems, count - first), texts + first * capacity,
                capacity);
        decodeRun(run);
    }
    return true;
}

}  // namespace

bool decodeInLanesAvx2(const LaneTables& tables, const std::uint32_t* codes, std::size_t count,
                       char* texts, unsigned capacity) {
    return decodeInRuns<decodeRunAvx2>(tables, codes, count, texts, capacity);
}

bool decodeInLanesAvx512(const LaneTables& tables, const std::uint32_t* codes, std::size_t count,
                         char* texts, unsigned capacity) {
    return decodeInRuns<decodeRunAvx512>(tables, codes, count, texts, capacity);
}

#else

bool decodeInLanesAvx2(const LaneTables& /*tables*/, const std::uint32_t* /*codes*/,
                       std::size_t /*count*/, char* /*texts*/, unsigned /*capacity*/) {
    return false;
}

bool decodeInLanesAvx512(const LaneTables& /*tables*/, const std::uint32_t* /*codes*/,
                         std::size_t /*count*/, char* /*texts*/, unsigned /*capacity*/) {
    return false;
}

#endif

}  // namespace wordcode
