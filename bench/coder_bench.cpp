// Encode, decode and check on a real word list, by the straightforward walks
// (the definition), by the fast paths and (encode and decode) by the batch
// coder, in one run. Each benchmark reports
// the time per item. The list is used in its own (sorted) order and shuffled:
// the fast paths gain most where consecutive items share prefixes. The names
// say which: Encode/definition/list_order, Encode/fast/shuffled,
// Encode/batch/shuffled, ..., Sweep/fast. The batch coder codes the whole
// list in one call, on its automatic path (batch) and on each path the
// processor runs (batch-portable, batch-avx2, batch-avx512); at the end
// coder_bench prints how many times as fast as the definition each batch
// benchmark on the shuffled list ran.
//   coder_bench [--benchmark_filter=fast]   (WORDCODE_BENCH_WORDS picks another list)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "batch_coder.h"
#include "fast_coder.h"
#include "word_coder.h"

namespace {

using wordcode::BatchCoder;
using wordcode::FastDecoder;
using wordcode::FastEncoder;
using wordcode::WordCoder;

const WordCoder& coder() {
    static const WordCoder instance = [] {
        WordCoder made;
        made.init();
        return made;
    }();
    return instance;
}

struct Corpus {
    std::vector<std::string> words;
    std::vector<const char*> pointers;  // to each word, for the batch coder
    std::vector<std::uint32_t> codes;
};

enum class Order { kList, kShuffled };

Corpus load(Order order) {
    const char* path = std::getenv("WORDCODE_BENCH_WORDS");
    std::ifstream in(path != nullptr ? path : "/usr/share/dict/american-english");
    Corpus corpus;
    for (std::string line; std::getline(in, line);) {
        // Lines end as wordcode's do: at LF, or CRLF.
        if (!in.eof() && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        corpus.words.push_back(line);
    }
    if (order == Order::kShuffled) {
        std::shuffle(corpus.words.begin(), corpus.words.end(), std::mt19937(1));
    }
    for (const std::string& word : corpus.words) {
        corpus.pointers.push_back(word.c_str());
        corpus.codes.push_back(coder().encode(word.c_str()));
    }
    return corpus;
}

// Loaded on first use, so that a filtered run reads only the lists it needs.
const Corpus& corpus(Order order) {
    if (order == Order::kShuffled) {
        static const Corpus shuffled = load(Order::kShuffled);
        return shuffled;
    }
    static const Corpus listOrder = load(Order::kList);
    return listOrder;
}

void report(benchmark::State& state, std::size_t items) {
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(items));
    // Seconds per item, shown with an SI prefix: "45.8ns" is 45.8 ns.
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(items),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EncodeDefinition(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& word : words.words) {
            benchmark::DoNotOptimize(coder().encode(word.c_str()));
        }
    }
    report(state, words.words.size());
}

void EncodeFast(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    const auto encoder = std::make_unique<FastEncoder>(coder());
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& word : words.words) {
            benchmark::DoNotOptimize(encoder->encode(word.c_str()));
        }
    }
    report(state, words.words.size());
}

void EncodeBatchOn(benchmark::State& state, Order order, wordcode::CoderPath path) {
    const Corpus& words = corpus(order);
    const BatchCoder batch(wordcode::kContextModel, path);
    std::vector<std::uint32_t> codes(words.pointers.size());
    for ([[maybe_unused]] auto _ : state) {
        batch.encode(words.pointers.data(), words.pointers.size(), codes.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
    report(state, words.pointers.size());
}

void DecodeDefinition(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    char text[wordcode::kDecodeCapacity];
    for ([[maybe_unused]] auto _ : state) {
        for (const std::uint32_t code : words.codes) {
            benchmark::DoNotOptimize(coder().decode(code, text, sizeof text));
        }
    }
    report(state, words.codes.size());
}

void DecodeFast(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    const auto decoder = std::make_unique<FastDecoder>(coder());
    char text[wordcode::kDecodeCapacity];
    for ([[maybe_unused]] auto _ : state) {
        for (const std::uint32_t code : words.codes) {
            benchmark::DoNotOptimize(decoder->decode(code, text, sizeof text));
        }
    }
    report(state, words.codes.size());
}

void DecodeBatchOn(benchmark::State& state, Order order, wordcode::CoderPath path) {
    const Corpus& words = corpus(order);
    const BatchCoder batch(wordcode::kContextModel, path);
    std::vector<char> texts(words.codes.size() * wordcode::kDecodeCapacity);
    for ([[maybe_unused]] auto _ : state) {
        batch.decode(words.codes.data(), words.codes.size(), texts.data(),
                     wordcode::kDecodeCapacity);
        benchmark::DoNotOptimize(texts.data());
        benchmark::ClobberMemory();
    }
    report(state, words.codes.size());
}

void EncodeBatch(benchmark::State& state, Order order) {
    EncodeBatchOn(state, order, wordcode::CoderPath::Automatic);
}

void DecodeBatch(benchmark::State& state, Order order) {
    DecodeBatchOn(state, order, wordcode::CoderPath::Automatic);
}

// Encode, decode into the report's buffer, compare: does the word fit?
void CheckDefinition(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    char text[wordcode::kDecodeCapacity];
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& word : words.words) {
            coder().decode(coder().encode(word.c_str()), text, sizeof text);
            benchmark::DoNotOptimize(coder().compare(word.c_str(), text));
        }
    }
    report(state, words.words.size());
}

void CheckFast(benchmark::State& state, Order order) {
    const Corpus& words = corpus(order);
    const auto encoder = std::make_unique<FastEncoder>(coder());
    const auto decoder = std::make_unique<FastDecoder>(coder());
    char text[wordcode::kDecodeCapacity];
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& word : words.words) {
            decoder->decode(encoder->encode(word.c_str()), text, sizeof text);
            benchmark::DoNotOptimize(coder().compare(word.c_str(), text));
        }
    }
    report(state, words.words.size());
}

// The sweep's work for one code: decode it whole, encode the text again.
constexpr std::uint32_t kSweepFirst = 0x29700000;
constexpr std::uint32_t kSweepCodes = 1 << 16;

void SweepDefinition(benchmark::State& state) {
    char text[wordcode::kMaxWalkSymbols + 1];
    for ([[maybe_unused]] auto _ : state) {
        for (std::uint32_t code = kSweepFirst; code < kSweepFirst + kSweepCodes; ++code) {
            coder().decode(code, text, sizeof text);
            benchmark::DoNotOptimize(coder().encode(text));
        }
    }
    report(state, kSweepCodes);
}

void SweepFast(benchmark::State& state) {
    const auto encoder = std::make_unique<FastEncoder>(coder());
    const auto decoder = std::make_unique<FastDecoder>(coder());
    for ([[maybe_unused]] auto _ : state) {
        for (std::uint32_t code = kSweepFirst; code < kSweepFirst + kSweepCodes; ++code) {
            decoder->decode(code);
            benchmark::DoNotOptimize(encoder->encode(decoder->text()));
        }
    }
    report(state, kSweepCodes);
}

// Each list benchmark twice, under a name that says the path and the order.
void registerBenchmarks() {
    using ListBody = void (*)(benchmark::State&, Order);
    struct ListBenchmark {
        const char* name;
        ListBody body;
    };
    const ListBenchmark listBenchmarks[] = {
        {"Encode/definition", EncodeDefinition},
        {"Encode/fast", EncodeFast},
        {"Encode/batch", EncodeBatch},
        {"Decode/definition", DecodeDefinition},
        {"Decode/fast", DecodeFast},
        {"Decode/batch", DecodeBatch},
        {"Check/definition", CheckDefinition},
        {"Check/fast", CheckFast},
    };
    for (const ListBenchmark& bench : listBenchmarks) {
        const std::string name = bench.name;
        benchmark::RegisterBenchmark((name + "/list_order").c_str(), bench.body, Order::kList);
        benchmark::RegisterBenchmark((name + "/shuffled").c_str(), bench.body, Order::kShuffled);
    }
    benchmark::RegisterBenchmark("Sweep/definition", SweepDefinition);
    benchmark::RegisterBenchmark("Sweep/fast", SweepFast);
    // The batch coder on each path this processor runs, by name.
    for (const auto path :
         {wordcode::CoderPath::Portable, wordcode::CoderPath::Avx2, wordcode::CoderPath::Avx512}) {
        if (!BatchCoder::decodePathRuns(path)) {
            continue;
        }
        const std::string suffix = std::string("/batch-") + BatchCoder::decodePathName(path);
        for (const Order order : {Order::kList, Order::kShuffled}) {
            const std::string orderName = order == Order::kList ? "/list_order" : "/shuffled";
            benchmark::RegisterBenchmark(("Encode" + suffix + orderName).c_str(), EncodeBatchOn,
                                         order, path);
            benchmark::RegisterBenchmark(("Decode" + suffix + orderName).c_str(), DecodeBatchOn,
                                         order, path);
        }
    }
}

// Prints, after the table, how many times as fast as the definition the
// batch coder is on the shuffled list, on each path that ran: from each
// benchmark's median where there are repetitions, else from its one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                const std::string name = run.run_name.function_name;
                if (median || medians_.count(name) == 0) {
                    seconds_[name] = run.GetAdjustedRealTime();
                }
                if (median) {
                    medians_.insert(name);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* work : {"Decode", "Encode"}) {
            const auto definition = seconds_.find(std::string(work) + "/definition/shuffled");
            if (definition == seconds_.end()) {
                continue;
            }
            for (const auto& [name, seconds] : seconds_) {
                const std::string prefix = std::string(work) + "/batch";
                if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 9 &&
                    name.compare(name.size() - 9, 9, "/shuffled") == 0) {
                    std::printf("%s: %.2fx the definition's speed\n", name.c_str(),
                                definition->second / seconds);
                }
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
