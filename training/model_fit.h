// Fitting the free weights of the context model to counted transitions.
#pragma once

#include <string>

#include "model_check.h"

namespace wordcode::tools {

// count[previous][next], by symbol index: how often next follows previous.
struct Transitions {
    double count[kSymbolCount][kSymbolCount] = {};
};

// Counts the symbols of one normalised word as the coder codes them: after
// a space at the start, and followed by the space that ends it.
void addWord(Transitions& transitions, const std::string& normalized, double weight);

// The table with the fixed layout and entries 1 to 39 of rows 1 to 41 at
// the no-data weights floor(32768 / (42 - j)): every symbol still to come
// equally likely.
void fillNoDataTable(ModelTable& table);

// Pairs never seen get this count, so that every symbol keeps a chance.
inline constexpr double kDefaultPseudoCount = 0.5;

// The most likely table that the invariants and the fixed layout allow for
// these transitions: row 0 and the space weights as laid out, entries 1 to
// 39 of the other rows fitted, pooled where the fixed order demands it,
// capped at the largest weight and rounded so that the rounding does not
// drift into the last entries.
void fitTable(const Transitions& transitions, double pseudoCount, ModelTable& table);

// The unconditional probabilities of entries 1 to 41 of a row (entries 40
// and 41 equal), nonincreasing along the fixed order; index 0 unused. The
// step of fitTable before capping and rounding, exposed for tests.
void poolRow(const double (&counts)[kSymbolCount], double spaceProbability,
             double (&probabilities)[kSymbolCount]);

// Weights of entries 1 to 39 for target probabilities, each chosen so that
// what is left after it tracks the target tail; capping applied first.
void roundRow(const double (&target)[kSymbolCount], std::uint16_t spaceWeight,
              std::uint16_t (&weights)[kSymbolCount]);

}  // namespace wordcode::tools
