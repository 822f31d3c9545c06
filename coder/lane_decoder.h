// Decoding in vector lanes: each lane walks one code, taking four entries
// of its own row a step, whatever the other lanes do, from the interval
// that the prefix table gives its code. A lane whose walk ends takes the
// next code. The symbols found go to a log of (place, character) that is
// then written into the texts, so that each text gets exactly what the
// definition writes. Built with function target attributes on x86-64
// alone; elsewhere, and on a processor without the instructions, the
// functions decline and the caller takes the portable walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prefix_table.h"
#include "word_coder.h"

namespace wordcode {

// A lane's row table: 42 rows and a row where nothing matches, for lanes
// with no code left, each of 64 entries.
inline constexpr unsigned kLaneRowEntries = 64;
inline constexpr unsigned kParkingRow = kSymbolCount;
inline constexpr unsigned kLaneRows = kSymbolCount + 1;

// The first symbol's interval, by entry of row 0, for the few blocks that
// straddle two of them.
struct FirstSymbol {
    std::uint64_t end;  // where the interval ends: the next entry's start
    std::uint32_t base;
    std::uint32_t width;
    std::uint8_t row;
    char text[kPrefixSymbols];  // the character, repeated
};

// A packed entry: bits 0 to 15 twice the weight, 16 to 23 the character,
// 24 to 29 the next row (the symbol's index), 31 set for entry 41, which
// takes the whole width left.
inline constexpr unsigned kCharacterShift = 16;
inline constexpr unsigned kNextRowShift = 24;
inline constexpr std::uint32_t kWholeRest = 0x80000000;

struct LaneTables {
    PrefixEntry prefix[kPrefixBlocks];
    // [row * 64 + entry], packed; three more, so that four entries can be
    // read from any.
    std::uint32_t packed[kLaneRows * kLaneRowEntries + 3];
    FirstSymbol first[kSymbolCount];
};

void buildLaneTables(const ContextTable& table, LaneTables& tables);

// Whether decodeInLanes takes texts of this capacity.
bool lanesTakeCapacity(unsigned capacity);

// Writes what WordCoder::decode writes for each code into texts + i *
// capacity; false, having written nothing, where the capacity is not one
// lanesTakeCapacity takes or the build has no such path (off x86-64). The
// caller makes sure that the processor runs the path.
bool decodeInLanesAvx2(const LaneTables& tables, const std::uint32_t* codes, std::size_t count,
                       char* texts, unsigned capacity);
bool decodeInLanesAvx512(const LaneTables& tables, const std::uint32_t* codes, std::size_t count,
                         char* texts, unsigned capacity);

}  // namespace wordcode
