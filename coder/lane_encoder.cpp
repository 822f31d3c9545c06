#include "lane_encoder.h"

#include <algorithm>

#include "fast_walks.h"
#include "normalization.h"
#include "slice_rule.h"

#if defined(__x86_64__)
#include "lane_vectors.h"
#endif

namespace wordcode {

void buildTripleTable(const ContextTable& table, const FastTables& fast, TripleEntry* triples) {
    for (unsigned first = 0; first < kSymbolCount; ++first) {
        for (unsigned second = 0; second < kSymbolCount; ++second) {
            TripleEntry* const thirds =
                triples + (std::size_t{first} * kSymbolCount + second) * kSymbolCount;
            // Widths below 2^32: the first symbol's is, as entry 0 takes some of the whole.
            std::uint64_t width = fast.pairWidth[first][second];
            std::uint64_t start = fast.pairBase[first][second];
            if (fast.firstWidth[first] <= 1 || width <= 1) {
                const TripleEntry ended =
                    fast.firstWidth[first] <= 1
                        ? TripleEntry{fast.firstBase[first],
                                      static_cast<std::uint32_t>(fast.firstWidth[first])}
                        : TripleEntry{static_cast<std::uint32_t>(start),
                                      static_cast<std::uint32_t>(width)};
                std::fill(thirds, thirds + kSymbolCount, ended);
                continue;
            }
            for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
                const std::uint64_t slice =
                    entry == kTestedEntries ? width : sliceOf(width, table[second][entry].weight);
                thirds[fast.symbolOf[second][entry]] = TripleEntry{
                    static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(slice)};
                start += slice;
                width -= slice;
            }
        }
    }
}

#if defined(__x86_64__)

namespace {

using namespace lanes;  // the AVX2 pieces the lane coders share

// A lane holds the symbols of its word past the first three in its pending
// fields, five of 6 bits to a field, the next one lowest; the zeros past the
// word's end are spaces, index 0, which pad a walk as the definition does.
// A word of more symbols than a lane holds walks on the scalar path.
constexpr unsigned kSymbolBits = 6;
constexpr std::uint32_t kSymbolMask = (1U << kSymbolBits) - 1;
constexpr unsigned kPendingFields = 3;
constexpr unsigned kFieldSymbols = 5;
constexpr unsigned kLookedUpSymbols = 3;
static_assert(kAlphabetTables.symbolIndex[' '] == 0);
// Each field holds a mark above its symbols, which comes down to bit 0 as
// the symbols move down: a field of the mark alone has none left. A field
// past the word's end holds five spaces.
constexpr std::uint32_t kFieldMark = 1U << (kFieldSymbols * kSymbolBits);

// A lane's state: the width left of the row's interval and the code's low
// end so far, index = the word's place in the run << 12 | row * 64 + entry,
// and the symbols still to come. A parked lane, with no word left, has the
// place no word has, wants a symbol no row holds, on the row where nothing
// matches, with a width that four slices of 1 a step take 2^30 steps to use
// up: it never ends.
struct Lane {
    std::uint32_t width;
    std::uint32_t low;
    std::uint32_t index;
    std::uint32_t pending[kPendingFields];
};
constexpr unsigned kLaneFields = 6;
constexpr unsigned kItemShift = 12;
constexpr std::uint32_t kEntryMask = (1U << kItemShift) - 1;
static_assert(kLaneRows * kLaneRowEntries <= kEntryMask);
constexpr std::uint32_t kParkedItem = (1U << (32 - kItemShift)) - 1;
constexpr std::uint32_t kNoSymbol = kSymbolMask;
static_assert(kNoSymbol >= kSymbolCount);
constexpr Lane kParkedLane{0xFFFFFFFF,
                           0,
                           kParkedItem << kItemShift | kParkingRow * kLaneRowEntries,
                           {kFieldMark | kNoSymbol, kFieldMark, kFieldMark}};

// A run's places lie below the parked lanes' one.
constexpr std::size_t kRunWords = kParkedItem;

struct Run {
    // The log and the ring are left uninitialised: only what is written is read.
    Run(const LaneTables& over, const TripleEntry* tripleTable, const FastTables& fastOver,
        const char* const* runWords, std::size_t runCount, std::uint32_t* runCodes)
        : tables(over),
          triples(tripleTable),
          fast(fastOver),
          words(runWords),
          count(runCount),
          codes(runCodes) {}

    const LaneTables& tables;
    const TripleEntry* triples;
    const FastTables& fast;
    const char* const* words;
    std::size_t count;
    std::uint32_t* codes;
    std::size_t next = 0;       // the next word to make a start of
    std::size_t laneItems = 0;  // words whose walks go to lanes
    std::size_t made = 0;       // starts made into the ring
    std::size_t taken = 0;      // starts taken from it
    alignas(32) std::uint32_t ring[kLaneFields][kRingEntries + kRingSpill];
    // The items and codes of the walks that ended, written into codes in flushLog.
    std::uint32_t loggedItems[kLogEntries + kLogRoom];
    std::uint32_t loggedCodes[kLogEntries + kLogRoom];
};

void flushLog(Run& run, std::size_t logged) {
    for (std::size_t i = 0; i < logged; ++i) {
        run.codes[run.loggedItems[i]] = run.loggedCodes[i];
    }
}

void putInRing(Run& run, const Lane& lane) {
    writeStart(
        run.ring, run.made++ % kRingEntries,
        {lane.width, lane.low, lane.index, lane.pending[0], lane.pending[1], lane.pending[2]});
}

// The scalar walk from the state after a word's first three symbols, for a
// word longer than a lane holds; read points at the next symbol's byte.
std::uint32_t walkOn(const FastTables& fast, const unsigned char* read, unsigned previous,
                     std::uint64_t width, std::uint32_t low) {
    while (width > 1) {
        const unsigned current = fast.indexOf[*read];
        read += *read != 0 ? 1 : 0;  // past the end the symbol is the space
        walkToEntry(fast.scaled[previous], fast.entryOf[previous][current], width, low);
        previous = current;
    }
    return low;
}

// The place of a word's first three symbols in the triple table; read is
// left at the fourth symbol's byte. Each byte is read only once the ones
// before it are known not to be the NUL; read stays on the NUL once it is there.
unsigned tripleOf(const FastTables& fast, const unsigned char*& read) {
    unsigned triple = 0;
    for (unsigned k = 0; k < kLookedUpSymbols; ++k) {
        triple = triple * kSymbolCount + fast.indexOf[*read];
        read += *read != 0 ? 1 : 0;
    }
    return triple;
}

// A word whose first three symbols are read: their place in the triple
// table, and where the word goes on.
struct Opened {
    unsigned triple;
    const unsigned char* rest;
};

// The start of a word's walk in a lane, past its first three symbols, whose
// interval is looked up; a walk that ends there, or a word longer than a
// lane holds, is coded here, and gives a parked lane, which is not started.
Lane startOf(Run& run, std::size_t item, const Opened& opened) {
    const FastTables& fast = run.fast;
    const unsigned triple = opened.triple;
    const unsigned char* read = opened.rest;
    const TripleEntry interval = run.triples[triple];
    if (interval.width <= 1) {
        run.codes[item] = interval.base;
        return kParkedLane;
    }
    const unsigned third = triple % kSymbolCount;
    Lane lane{interval.width,
              interval.base,
              static_cast<std::uint32_t>(item) << kItemShift | third * kLaneRowEntries,
              {kFieldMark, kFieldMark, kFieldMark}};
    for (std::uint32_t& field : lane.pending) {
        for (unsigned place = 0; place < kFieldSymbols; ++place, ++read) {
            if (*read == 0) {
                return lane;  // spaces from here on
            }
            field |= std::uint32_t{fast.indexOf[*read]} << (place * kSymbolBits);
        }
    }
    if (*read != 0) {
        run.codes[item] = walkOn(fast, opened.rest, third, interval.width, interval.base);
        return kParkedLane;
    }
    return lane;
}

// Words are opened a few at a time, and their intervals asked for, before
// any of them is started: the triple table is larger than a core's caches,
// and the first symbols' reads of one word do not wait for another's.
constexpr std::size_t kOpenedAtOnce = 16;
static_assert(kRingFull + kOpenedAtOnce <= kRingEntries);

void fillRing(Run& run) {
    if (run.made - run.taken >= kRingLow) {
        return;
    }
    while (run.made - run.taken < kRingFull) {
        if (run.next >= run.count) {
            putInRing(run, kParkedLane);
            continue;
        }
        const std::size_t first = run.next;
        const std::size_t opening = std::min(kOpenedAtOnce, run.count - first);
        Opened opened[kOpenedAtOnce];
        for (std::size_t k = 0; k < opening; ++k) {
            opened[k].rest = reinterpret_cast<const unsigned char*>(run.words[first + k]);
            opened[k].triple = tripleOf(run.fast, opened[k].rest);
            __builtin_prefetch(run.triples + opened[k].triple);
        }
        for (std::size_t k = 0; k < opening; ++k) {
            const Lane lane = startOf(run, first + k, opened[k]);
            if (lane.pending[0] != kParkedLane.pending[0]) {
                putInRing(run, lane);
                ++run.laneItems;
            }
        }
        run.next = first + opening;
    }
}

// The lanes in kGroups vectors of 8, field by field: each step works on all
// the groups at once, operation by operation, so that the processor finds
// the groups' independent operations side by side; a group's step alone is
// one long chain of dependent slices.
constexpr unsigned kGroups = 3;

struct Lanes {
    __m256i width[kGroups];
    __m256i low[kGroups];
    __m256i index[kGroups];
    __m256i pending[kPendingFields][kGroups];
};

// The lanes of group g named by mask take the next starts of the ring.
WORDCODE_AVX2 inline void takeStarts(Run& run, Cursor& cursor, Lanes& lanes, unsigned g,
                                     unsigned mask, __m256i chosen) {
    const std::size_t at = cursor.taken % kRingEntries;
    cursor.taken += static_cast<unsigned>(__builtin_popcount(mask));
    __m256i* fields[kLaneFields] = {lanes.width,      lanes.low,        lanes.index,
                                    lanes.pending[0], lanes.pending[1], lanes.pending[2]};
    for (unsigned field = 0; field < kLaneFields; ++field) {
        fields[field][g] = takeInto8(fields[field][g], run.ring[field] + at, mask, chosen);
    }
}

// Four entries of each lane's row a step. An entry of another symbol adds
// its slice to the low end and leaves the rest of the width; the wanted
// symbol's entry leaves its slice (entry 41 all that is left), and the lane
// moves to that symbol's row and its next symbol. A width of 1 ends a walk:
// after the wanted entry, its code is the low end; before it, every later
// slice is empty (the slice rule takes 1 of a width of 1 and leaves it 0),
// so the low end is the code there too. The wanted entry lies at 41 at the
// latest, so the entries read past it are never taken: what a lane computes
// past where it stopped is masked off.
constexpr unsigned kStepEntries = 4;

#define WORDCODE_EACH_GROUP _Pragma("GCC unroll 4") for (unsigned g = 0; g < kGroups; ++g)

template <bool kDraining>
WORDCODE_AVX2 inline void stepLanes(Run& run, Cursor& cursor, Lanes& lanes) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i all = _mm256_set1_epi32(-1);
    const __m256i symbolMask = _mm256_set1_epi32(kSymbolMask);
    const __m256i entryMask = _mm256_set1_epi32(kEntryMask);
    const __m256i rowMask = _mm256_set1_epi32(static_cast<int>(kSymbolMask << kNextRowShift));
    __m256i entries[kStepEntries][kGroups];
    __m256i wanted[kGroups];
    __m256i wantedRow[kGroups];  // the wanted symbol where a packed entry holds its next row
    __m256i width[kGroups];
    __m256i low[kGroups];
    __m256i active[kGroups];  // lanes that have not yet stopped in this step
    __m256i matched[kGroups];
    __m256i kept[kGroups];  // the width a stopped lane keeps
    WORDCODE_EACH_GROUP {
        __m256i quads[kStepEntries];
        packedQuads8(run.tables.packed,
                     _mm256_and_si256(lanes.index[g], _mm256_set1_epi32(kEntryMask)), quads);
        for (unsigned e = 0; e < kStepEntries; ++e) {
            entries[e][g] = quads[e];
        }
        wanted[g] = _mm256_and_si256(lanes.pending[0][g], symbolMask);
        wantedRow[g] = _mm256_slli_epi32(wanted[g], kNextRowShift);
        width[g] = lanes.width[g];
        low[g] = lanes.low[g];
        active[g] = all;
        matched[g] = _mm256_setzero_si256();
        kept[g] = one;
    }
    for (unsigned e = 0; e < kStepEntries; ++e) {
        WORDCODE_EACH_GROUP {
            const __m256i entry = entries[e][g];
            const __m256i rest = restPast8(width[g], entry);
            const __m256i slice = _mm256_sub_epi32(width[g], rest);
            const __m256i wantedHere =
                _mm256_cmpeq_epi32(_mm256_and_si256(entry, rowMask), wantedRow[g]);
            const __m256i match = _mm256_and_si256(wantedHere, active[g]);
            const __m256i passes = _mm256_andnot_si256(wantedHere, active[g]);
            low[g] = _mm256_add_epi32(low[g], _mm256_and_si256(passes, slice));
            // Entry 41 keeps all the width; no lane passes it.
            kept[g] = select8(kept[g], select8(slice, width[g], entry), match);
            matched[g] = _mm256_or_si256(matched[g], match);
            // A lane that passes the entry with a width of 1 left stops with it.
            active[g] = _mm256_andnot_si256(_mm256_cmpeq_epi32(rest, one), passes);
            width[g] = rest;
        }
    }
    unsigned endedMask[kGroups];
    __m256i ended[kGroups];
    WORDCODE_EACH_GROUP {
        lanes.width[g] = select8(kept[g], width[g], active[g]);
        lanes.low[g] = low[g];
        __m256i index = select8(_mm256_add_epi32(lanes.index[g], _mm256_set1_epi32(kStepEntries)),
                                _mm256_or_si256(_mm256_andnot_si256(entryMask, lanes.index[g]),
                                                _mm256_slli_epi32(wanted[g], 6)),
                                matched[g]);
        if constexpr (kDraining) {
            // Parked lanes step along their row and must stay in it; the
            // others' places lie below theirs.
            index = _mm256_min_epu32(
                index, _mm256_set1_epi32(static_cast<int>(kParkedItem << kItemShift |
                                                          (kLaneRows * kLaneRowEntries - 1))));
        }
        lanes.index[g] = index;
        // A matched lane's next symbols move down a place; a first field
        // left with its mark alone takes the next field's symbols.
        const __m256i moved = _mm256_srli_epi32(lanes.pending[0][g], kSymbolBits);
        const __m256i refill = _mm256_and_si256(matched[g], _mm256_cmpeq_epi32(moved, one));
        lanes.pending[0][g] =
            select8(select8(lanes.pending[0][g], moved, matched[g]), lanes.pending[1][g], refill);
        lanes.pending[1][g] = select8(lanes.pending[1][g], lanes.pending[2][g], refill);
        lanes.pending[2][g] = select8(lanes.pending[2][g], _mm256_set1_epi32(kFieldMark), refill);
        ended[g] = _mm256_cmpeq_epi32(lanes.width[g], one);
        endedMask[g] = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ended[g])));
    }
    // The codes of the walks that ended go to the log, and their lanes take
    // new starts, without a branch (walks end too irregularly to predict).
    WORDCODE_EACH_GROUP {
        storePacked8(run.loggedItems + cursor.logged, _mm256_srli_epi32(lanes.index[g], kItemShift),
                     endedMask[g]);
        cursor.logged += storePacked8(run.loggedCodes + cursor.logged, lanes.low[g], endedMask[g]);
        cursor.ended += static_cast<unsigned>(__builtin_popcount(endedMask[g]));
        takeStarts(run, cursor, lanes, g, endedMask[g], ended[g]);
    }
}

#undef WORDCODE_EACH_GROUP

WORDCODE_AVX2 void encodeRunAvx2(Run& run) {
    fillRing(run);
    Cursor cursor{0, 0, 0};
    Lanes lanes{};
    for (unsigned g = 0; g < kGroups; ++g) {
        takeStarts(run, cursor, lanes, g, 0xFF, _mm256_set1_epi32(-1));
    }
    while (cursor.ended < run.laneItems || run.next < run.count) {
        run.taken = cursor.taken;
        fillRing(run);
        for (unsigned steps = 0; steps < 32 && cursor.logged <= kLogEntries; ++steps) {
            if (run.next < run.count) {
                stepLanes<false>(run, cursor, lanes);
            } else {
                stepLanes<true>(run, cursor, lanes);
            }
            if (cursor.taken + std::size_t{kGroups} * 8 > run.made ||
                cursor.ended >= run.laneItems) {
                break;  // the ring may run short, or every walk has ended
            }
        }
        if (cursor.logged > kLogEntries) {
            flushLog(run, cursor.logged);
            cursor.logged = 0;
        }
    }
    flushLog(run, cursor.logged);
}

}  // namespace

bool encodeInLanesAvx2(const LaneTables& lanes, const TripleEntry* triples, const FastTables& fast,
                       const char* const* words, std::size_t count, std::uint32_t* codes) {
    for (std::size_t first = 0; first < count; first += kRunWords) {
        Run run(lanes, triples, fast, words + first, std::min(kRunWords, count - first),
                codes + first);
        encodeRunAvx2(run);
    }
    return true;
}

#else

bool encodeInLanesAvx2(const LaneTables& /*lanes*/, const TripleEntry* /*triples*/,
                       const FastTables& /*fast*/, const char* const* /*words*/,
                       std::size_t /*count*/, std::uint32_t* /*codes*/) {
    return false;
}

#endif

}  // namespace wordcode
