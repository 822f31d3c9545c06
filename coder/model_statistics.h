// Statistics of a context table for people and tools, in floating point:
// never used by the coding operations, which stay in integers.
#pragma once

#include "word_coder.h"

namespace wordcode {

// The unconditional probability of each entry of a row: its weight's share
// of what the entries before it left (entry 41 takes the rest).
void unconditionalProbabilities(const ModelEntry (&row)[kSymbolCount],
                                double (&probabilities)[kSymbolCount]);

// The information each row gives each symbol, -log2 of its unconditional
// probability: bits[previous symbol index][next symbol index].
void symbolBits(const ContextTable& table, double (&bits)[kSymbolCount][kSymbolCount]);

}  // namespace wordcode
