#include "prefix_table.h"

#include "normalization.h"
#include "slice_rule.h"

namespace wordcode {

namespace {

constexpr std::uint64_t kBlockCodes = std::uint64_t{1} << kPrefixBlockShift;

// Gives every block that lies wholly in the interval start to start + width - 1
// its entry; deeper intervals come later and overwrite it.
void fillBlocks(PrefixEntry* entries, const PrefixEntry& interval, std::uint64_t start,
                std::uint64_t width) {
    const std::uint64_t end = (start + width) >> kPrefixBlockShift;
    for (std::uint64_t block = (start + kBlockCodes - 1) >> kPrefixBlockShift; block < end;
         ++block) {
        entries[block] = interval;
    }
}

// The interval and each of its entries' intervals that can hold a block,
// depth first, up to kPrefixSymbols symbols.
void descend(const ContextTable& table, PrefixEntry* entries, const PrefixEntry& interval,
             std::uint64_t start, std::uint64_t width) {
    fillBlocks(entries, interval, start, width);
    if (interval.symbols == kPrefixSymbols) {
        return;
    }
    const ModelEntry* row = table[interval.row];
    for (unsigned entry = 0; entry < kSymbolCount; ++entry) {
        const std::uint64_t slice =
            entry == kTestedEntries ? width : sliceOf(width, row[entry].weight);
        if (slice >= kBlockCodes) {
            PrefixEntry inner = interval;
            inner.base = static_cast<std::uint32_t>(start);
            inner.width = static_cast<std::uint32_t>(slice);  // below 2^32: entry 0 took some
            inner.row = kAlphabetTables.symbolIndex[row[entry].symbol];
            for (unsigned k = interval.symbols; k < kPrefixSymbols; ++k) {
                inner.text[k] = static_cast<char>(row[entry].symbol);
            }
            ++inner.symbols;
            descend(table, entries, inner, start, slice);
        }
        start += slice;
        width -= slice;
    }
}

}  // namespace

void buildPrefixTable(const ContextTable& table, PrefixEntry* entries) {
    const PrefixEntry whole{0, 0, 0, 0, {' ', ' ', ' ', ' ', ' ', ' '}};
    descend(table, entries, whole, 0, kFullWidth);
}

}  // namespace wordcode
