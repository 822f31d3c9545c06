#include "fit_search.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "fit_walks.h"

namespace wordcode::tools {

namespace {

constexpr unsigned kFirstFreeRow = 1;  // row 0 is laid out whole
constexpr unsigned kFirstFreeEntry = 1;
constexpr unsigned kLastFreeEntry = 39;  // entries 40 and 41 are fixed

// The weights one entry may take in a trial, ascending, each leaving its
// row within the invariants; the entry's weight now is among them.
struct Candidates {
    std::vector<std::uint16_t> weights;
    unsigned current = 0;
    // Candidate indexes nearest to the current weight first, in the
    // logarithm: among equal counts the smallest move wins.
    std::vector<unsigned> preference;
};

Candidates candidatesFor(const ModelTable& table, unsigned r, unsigned j,
                         const std::vector<double>& steps) {
    ModelEntry row[kSymbolCount];
    std::copy(std::begin(table[r]), std::end(table[r]), std::begin(row));
    const std::uint16_t now = row[j].weight;
    Candidates candidates;
    candidates.weights.push_back(now);
    for (const double step : steps) {
        const double scaled = std::clamp(std::round(now * step), static_cast<double>(kMinWeight),
                                         static_cast<double>(kMaxWeight));
        row[j].weight = static_cast<std::uint16_t>(scaled);
        if (row[j].weight != now && !checkRowInvariants(r, row)) {
            candidates.weights.push_back(
                std::uint16_t{row[j].weight});  // a copy: the field is packed
        }
    }
    std::sort(candidates.weights.begin(), candidates.weights.end());
    candidates.weights.erase(std::unique(candidates.weights.begin(), candidates.weights.end()),
                             candidates.weights.end());
    const auto found = std::find(candidates.weights.begin(), candidates.weights.end(), now);
    candidates.current = static_cast<unsigned>(found - candidates.weights.begin());
    for (unsigned c = 0; c < candidates.weights.size(); ++c) {
        candidates.preference.push_back(c);
    }
    auto distance = [&](unsigned c) {
        return std::fabs(std::log(candidates.weights[c] / static_cast<double>(now)));
    };
    std::stable_sort(candidates.preference.begin(), candidates.preference.end(),
                     [&](unsigned a, unsigned b) { return distance(a) < distance(b); });
    return candidates;
}

// The first index in [low, high) where a predicate that turns from false to
// true along the indexes holds, or high.
template <typename Predicate>
unsigned firstWhere(unsigned low, unsigned high, const Predicate& holds) {
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        if (holds(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// One chunk's share of a trial: tally[c] counts, as steps of a difference
// array, the touched words that fit with candidate c. A word that can only
// gain or only lose as the weight rises fits on one side of a threshold,
// found by bisection; only a word touched both ways is tried at every
// candidate.
void tallyTrial(const FitWalks& walks, const WeightTable& weights, const Candidates& candidates,
                const std::vector<WeightTrial>& trials, std::vector<std::int64_t>& tally) {
    const auto count = static_cast<unsigned>(candidates.weights.size());
    const unsigned current = candidates.current;
    tally.assign(count + 1, 0);
    auto addRange = [&](unsigned from, unsigned to) {
        tally[from] += 1;
        tally[to] -= 1;
    };
    const WeightTrial& any = trials[current];
    for (const std::uint32_t w : walks.touchedBy(any.row, any.entry)) {
        const bool now = walks.fits(w);
        auto fitsAt = [&](unsigned c) {
            return c == current ? now : walks.fitsWith(w, weights, trials[c]);
        };
        switch (walks.response(w, any.row, any.entry)) {
            case Response::Rising:
                addRange(
                    now ? firstWhere(0, current, fitsAt) : firstWhere(current + 1, count, fitsAt),
                    count);
                break;
            case Response::Falling: {
                auto failsAt = [&](unsigned c) { return !fitsAt(c); };
                addRange(0, now ? firstWhere(current + 1, count, failsAt)
                                : firstWhere(0, current, failsAt));
                break;
            }
            case Response::Mixed:
                for (unsigned c = 0; c < count; ++c) {
                    if (fitsAt(c)) {
                        addRange(c, c + 1);
                    }
                }
                break;
        }
    }
    for (unsigned c = 1; c <= count; ++c) {
        tally[c] += tally[c - 1];
    }
}

class Search;

// What the barrier runs once all threads have arrived.
struct Decision {
    Search* search;
    void operator()() const noexcept;
};

// The state every thread shares. Only the barrier's completion step, which
// runs while every thread waits, writes it; between two barriers each
// thread reads it and works on its own chunk of the words alone.
class Search {
public:
    Search(const WordCoder& coder, const std::vector<std::string>& words,
           const SearchSettings& searchSettings, ModelTable& searched, unsigned threads)
        : settings(searchSettings),
          table(searched),
          weights(weightsOf(searched)),
          tallies(threads) {
        for (unsigned k = 0; k < threads; ++k) {
            const std::size_t from = words.size() * k / threads;
            const std::size_t to = words.size() * (k + 1) / threads;
            chunks.emplace_back(coder, std::span(words).subspan(from, to - from), table);
            fit += chunks.back().fitCount();
        }
        wordCount = words.size();
        prepareTrial();
    }

    // Thread k of running: tally its chunks (k, k + running, ...), wait for
    // the decision, follow it.
    void work(unsigned k, unsigned running, std::barrier<Decision>& barrier,
              const std::function<void(const SearchProgress&)>& progress) {
        while (true) {
            for (std::size_t c = k; c < chunks.size(); c += running) {
                tallyTrial(chunks[c], weights, candidates, trials, tallies[c]);
            }
            barrier.arrive_and_wait();
            if (changed) {
                for (std::size_t c = k; c < chunks.size(); c += running) {
                    chunks[c].update(weights, changedRow, changedEntry);
                }
            }
            if (k == 0 && rowFinished && progress) {
                progress(finishedRow);
            }
            if (done) {
                return;
            }
        }
    }

    // The completion step: the same decision from the same integer counts
    // whatever the number of chunks.
    void decide() {
        std::vector<std::int64_t> counts(candidates.weights.size(), 0);
        for (const std::vector<std::int64_t>& tally : tallies) {
            for (unsigned c = 0; c < counts.size(); ++c) {
                counts[c] += tally[c];
            }
        }
        unsigned best = candidates.current;
        for (const unsigned c : candidates.preference) {
            best = counts[c] > counts[best] ? c : best;
        }
        changed = best != candidates.current;
        if (changed) {
            changedRow = row;
            changedEntry = entry;
            table[row][entry].weight = candidates.weights[best];
            weights[row][entry] = candidates.weights[best];
            fit = fit + static_cast<std::size_t>(counts[best] - counts[candidates.current]);
            ++changes;
        }
        advance();
    }

private:
    void advance() {
        rowFinished = entry == kLastFreeEntry;
        if (rowFinished) {
            finishedRow = SearchProgress{pass, row, fit, wordCount, changes};
        }
        if (++entry > kLastFreeEntry) {
            entry = kFirstFreeEntry;
            if (++row == kSymbolCount) {
                row = kFirstFreeRow;
                done = changes == 0 || pass == settings.maxPasses;
                ++pass;
                changes = 0;
            }
        }
        if (!done) {
            prepareTrial();
        }
    }

    void prepareTrial() {
        candidates = candidatesFor(table, row, entry, settings.steps);
        trials.clear();
        for (const std::uint16_t weight : candidates.weights) {
            WeightTrial trial{row, entry, weights[row]};
            trial.weights[entry] = weight;
            trials.push_back(trial);
        }
    }

    const SearchSettings& settings;
    ModelTable& table;
    WeightTable weights;
    std::vector<FitWalks> chunks;
    std::vector<std::vector<std::int64_t>> tallies;
    std::size_t wordCount = 0;
    std::size_t fit = 0;

    unsigned pass = 1;
    unsigned row = kFirstFreeRow;
    unsigned entry = kFirstFreeEntry;
    std::size_t changes = 0;
    Candidates candidates;
    std::vector<WeightTrial> trials;

    bool changed = false;
    unsigned changedRow = 0;
    unsigned changedEntry = 0;
    bool rowFinished = false;
    SearchProgress finishedRow{};
    bool done = false;
};

void Decision::operator()() const noexcept {
    search->decide();
}

unsigned threadCount(const SearchSettings& settings, std::size_t words) {
    unsigned threads = settings.threads;
    if (threads == 0) {
        threads = std::max(1U, std::thread::hardware_concurrency());
    }
    return static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, words)));
}

}  // namespace

std::vector<double> spreadSteps(double lowest, double highest, unsigned count) {
    std::vector<double> steps;
    for (unsigned i = 0; i < count; ++i) {
        const double share = count == 1 ? 0.0 : i / static_cast<double>(count - 1);
        steps.push_back(lowest * std::pow(highest / lowest, share));
    }
    return steps;
}

void searchForFit(const WordCoder& coder, const std::vector<std::string>& words,
                  const SearchSettings& settings, ModelTable& table,
                  const std::function<void(const SearchProgress&)>& progress) {
    if (settings.maxPasses == 0) {
        return;
    }
    const unsigned threads = threadCount(settings, words.size());
    // One chunk per thread asked for, whatever number starts: the chunks
    // are shared out among those that run.
    auto search = std::make_unique<Search>(coder, words, settings, table, threads);
    // Helpers wait until every one that could start has, so that the
    // barrier counts exactly those; the caller's own thread always works.
    std::latch allStarted(1);
    std::optional<std::barrier<Decision>> barrier;
    unsigned running = 1;
    std::vector<std::thread> helpers;
    std::string why;
    helpers.reserve(threads - 1);
    for (unsigned k = 1; k < threads; ++k) {
        try {
            helpers.emplace_back([&, k] {
                allStarted.wait();
                search->work(k, running, *barrier, progress);
            });
        } catch (const std::system_error& error) {
            why = error.what();
            break;
        }
    }
    running = static_cast<unsigned>(helpers.size()) + 1;
    barrier.emplace(static_cast<std::ptrdiff_t>(running), Decision{search.get()});
    allStarted.count_down();
    if (running < threads && settings.fewerThreads) {
        settings.fewerThreads(running, threads, why);
    }
    search->work(0, running, *barrier, progress);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace wordcode::tools
