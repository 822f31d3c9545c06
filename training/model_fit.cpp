#include "model_fit.h"

#include <cmath>
#include <vector>

#include "alphabet.h"
#include "model_layout.h"

namespace wordcode::tools {

namespace {

constexpr double kCap = kMaxWeight / static_cast<double>(kWeightOne);

struct Block {
    double sum;
    unsigned size;
    double mean() const { return sum / size; }
};

// Entries 1 to 41 may not grow in probability along the order, so no
// conditional weight exceeds the cap: an entry above it keeps the cap and
// its excess goes to the entries after it, in proportion, which keeps their
// order and keeps them below it.
void capRow(double (&probabilities)[kSymbolCount]) {
    for (unsigned j = 1; j < 40; ++j) {
        double tail = 0;
        for (unsigned k = j; k < kSymbolCount; ++k) {
            tail += probabilities[k];
        }
        if (probabilities[j] <= kCap * tail) {
            continue;
        }
        const double capped = kCap * tail;
        const double scale = (tail - capped) / (tail - probabilities[j]);
        probabilities[j] = capped;
        for (unsigned k = j + 1; k < kSymbolCount; ++k) {
            probabilities[k] *= scale;
        }
    }
}

// Rounding can still leave an entry a little more likely than an earlier
// one of (nearly) the same fitted probability. Move single units of weight
// until the order holds: lower the later entry, or, for entries 40 and 41
// whose weights are fixed, raise the earlier one. Bounded, so that a
// hopeless row ends and the model check names it.
void repairOrder(std::uint16_t (&weights)[kSymbolCount]) {
    ModelEntry row[kSymbolCount];
    for (unsigned step = 0; step < 4096; ++step) {
        for (unsigned j = 0; j < kSymbolCount; ++j) {
            row[j] = ModelEntry{0, weights[j]};
        }
        double probabilities[kSymbolCount];
        unconditionalProbabilities(row, probabilities);
        unsigned smallest = 1;
        unsigned violating = 0;
        for (unsigned j = 2; j < kSymbolCount && violating == 0; ++j) {
            if (probabilities[j] > probabilities[smallest] * (1.0 + kOrderTolerance)) {
                violating = j;
            } else if (probabilities[j] < probabilities[smallest]) {
                smallest = j;
            }
        }
        if (violating == 0) {
            return;
        }
        if (violating < 40 && weights[violating] > kMinWeight) {
            --weights[violating];
        } else if (smallest < 40 && weights[smallest] < kMaxWeight) {
            ++weights[smallest];  // lifts the earlier entry and lowers every later one
        } else {
            return;
        }
    }
}

}  // namespace

void fillNoDataTable(ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        const RowLayout& layout = kRowLayouts[r];
        table[r][0] = ModelEntry{static_cast<std::uint8_t>(' '), layout.spaceWeight};
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            const auto symbol = static_cast<std::uint8_t>(layout.order[j - 1]);
            // Entry j is one of the 42 - j symbols still to come.
            const auto uniform = static_cast<std::uint16_t>(kWeightOne / (kSymbolCount - j));
            const std::uint16_t weight = r == 0 ? kSpaceRowWeights[j] : uniform;
            table[r][j] = ModelEntry{symbol, weight};
        }
    }
}

void addWord(Transitions& transitions, const std::string& normalized, double weight) {
    unsigned previous = 0;
    for (const char c : normalized) {
        const unsigned next = indexOfSymbol(c);
        if (next == kSymbolCount) {
            break;  // a NUL: the coder reads no further
        }
        transitions.count[previous][next] += weight;
        previous = next;
    }
    transitions.count[previous][0] += weight;
}

void poolRow(const double (&counts)[kSymbolCount], double spaceProbability,
             double (&probabilities)[kSymbolCount]) {
    // Pool adjacent violators: the likelihood-optimal nonincreasing fit.
    // Entries 40 and 41 start as one pool, since entry 40's weight of one
    // half makes their probabilities equal.
    std::vector<Block> blocks;
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        Block next{counts[j], 1};
        if (j == 41) {
            blocks.back().sum += counts[j];
            blocks.back().size += 1;
            next = blocks.back();
            blocks.pop_back();
        }
        while (!blocks.empty() && blocks.back().mean() < next.mean()) {
            next.sum += blocks.back().sum;
            next.size += blocks.back().size;
            blocks.pop_back();
        }
        blocks.push_back(next);
    }
    double total = 0;
    for (const Block& block : blocks) {
        total += block.sum;
    }
    unsigned j = 1;
    for (const Block& block : blocks) {
        for (unsigned k = 0; k < block.size; ++k) {
            probabilities[j++] = (1.0 - spaceProbability) * block.mean() / total;
        }
    }
    probabilities[0] = spaceProbability;
}

void roundRow(const double (&target)[kSymbolCount], std::uint16_t spaceWeight,
              std::uint16_t (&weights)[kSymbolCount]) {
    double probabilities[kSymbolCount];
    for (unsigned j = 0; j < kSymbolCount; ++j) {
        probabilities[j] = target[j];
    }
    capRow(probabilities);
    weights[0] = spaceWeight;
    double left = 1.0 - spaceWeight / static_cast<double>(kWeightOne);
    double tail = 0;
    for (unsigned j = 1; j < kSymbolCount; ++j) {
        tail += probabilities[j];
    }
    for (unsigned j = 1; j < 40; ++j) {
        tail -= probabilities[j];
        // Rounded one by one, weights drift and the drift lands on entries 40
        // and 41. Of the two weights next to the entry's own probability,
        // take the one whose remainder lies closer to the fitted tail: the
        // remainder never strays by more than one rounding step, and no
        // entry moves by more than one unit of weight.
        const double own = kWeightOne * probabilities[j] / left;
        const double tracking = kWeightOne * (1.0 - tail / left);
        const double chosen =
            std::fmin(std::fmax(std::round(tracking), std::floor(own)), std::ceil(own));
        const double bounded = std::fmin(std::fmax(chosen, kMinWeight), kMaxWeight);
        weights[j] = static_cast<std::uint16_t>(bounded);
        left *= 1.0 - weights[j] / static_cast<double>(kWeightOne);
    }
    weights[40] = kHalfWeight;
    weights[41] = static_cast<std::uint16_t>(kWeightOne);
    repairOrder(weights);
}

void fitTable(const Transitions& transitions, double pseudoCount, ModelTable& table) {
    for (unsigned r = 0; r < kSymbolCount; ++r) {
        const RowLayout& layout = kRowLayouts[r];
        table[r][0] = ModelEntry{static_cast<std::uint8_t>(' '), layout.spaceWeight};
        std::uint16_t weights[kSymbolCount];
        if (r == 0) {
            for (unsigned j = 0; j < kSymbolCount; ++j) {
                weights[j] = kSpaceRowWeights[j];
            }
        } else {
            double counts[kSymbolCount] = {};
            for (unsigned j = 1; j < kSymbolCount; ++j) {
                const unsigned next = indexOfSymbol(layout.order[j - 1]);
                counts[j] = transitions.count[r][next] + pseudoCount;
            }
            double probabilities[kSymbolCount];
            poolRow(counts, layout.spaceWeight / static_cast<double>(kWeightOne), probabilities);
            roundRow(probabilities, layout.spaceWeight, weights);
        }
        for (unsigned j = 1; j < kSymbolCount; ++j) {
            table[r][j] = ModelEntry{static_cast<std::uint8_t>(layout.order[j - 1]), weights[j]};
        }
    }
}

}  // namespace wordcode::tools
