#include "prefix_table.h"

#include "normalization.h"
#include "slice_rule.h"

namespace wordcode {

namespace {

constexpr std::uint64_t kBlockCodes = std::uint64_t{1} << kPrefixBlockShift;

// Gives the blocks from to to - 1 the entry.
void fillBlocks(PrefixEntry* entries, const PrefixEntry& interval, std::uint64_t from,
                std::uint64_t to) {
    for (std::uint64_t block = from; block < to; ++block) {
        entries[block] = interval;
    }
}

// Each block that lies wholly in the interval start to start + width - 1
// gets the entry of the deepest interval, of up to kPrefixSymbols symbols,
// that holds it: an entry's interval goes on to its own entries where one
// holds a block, and keeps the blocks that none of them holds. Each block is
// written once.
void descend(const ContextTable& table, PrefixEntry* entries, const PrefixEntry& interval,
             std::uint64_t start, std::uint64_t width) {
    std::uint64_t from = (start + kBlockCodes - 1) >> kPrefixBlockShift;
    const std::uint64_t to = (start + width) >> kPrefixBlockShift;
    if (interval.symbols < kPrefixSymbols) {
        const ModelEntry* row = table[interval.row];
        for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
            const std::uint64_t slice =
                entry == kTestedEntries ? width : sliceOf(width, row[entry].weight);
            const std::uint64_t innerFirst = (start + kBlockCodes - 1) >> kPrefixBlockShift;
            const std::uint64_t innerEnd = (start + slice) >> kPrefixBlockShift;
            if (innerFirst < innerEnd) {
                PrefixEntry inner = interval;
                inner.base = static_cast<std::uint32_t>(start);
                inner.width = static_cast<std::uint32_t>(slice);  // below 2^32: entry 0 took some
                inner.row = kAlphabetTables.symbolIndex[row[entry].symbol];
                for (unsigned k = interval.symbols; k < kPrefixSymbols; ++k) {
                    inner.text[k] = static_cast<char>(row[entry].symbol);
                }
                ++inner.symbols;
                fillBlocks(entries, interval, from, innerFirst);
                descend(table, entries, inner, start, slice);
                from = innerEnd;
            }
            start += slice;
            width -= slice;
        }
    }
    fillBlocks(entries, interval, from, to);
}

}  // namespace

void buildPrefixTable(const ContextTable& table, PrefixEntry* entries) {
    const PrefixEntry whole{0, 0, 0, 0, {' ', ' ', ' ', ' ', ' ', ' '}};
    descend(table, entries, whole, 0, kFullWidth);
}

}  // namespace wordcode
