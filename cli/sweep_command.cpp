// sweep: decodes every code of a range on all cores and checks each one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "commands.h"
#include "fast_coder.h"
#include "hex_code.h"
#include "terminal.h"

namespace wordcode::cli {

namespace {

// Workers take the range in chunks of consecutive codes, so that each walk
// shares all but its last symbols with the one before.
constexpr std::uint64_t kChunkCodes = 1 << 16;
constexpr std::uint64_t kInterruptCheckCodes = 4096;
constexpr std::size_t kFailuresShown = 10;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int /*signal*/) {
    interrupted.store(true);
}

struct Failure {
    std::uint32_t code;
    const char* what;
};

struct Counts {
    std::uint64_t codes = 0;
    std::uint64_t failures = 0;
    std::uint64_t overBuffer = 0;
    std::uint64_t byLength[kMaxWalkSymbols + 1] = {};
    std::vector<Failure> firstFailures;

    void merge(const Counts& other) {
        codes += other.codes;
        failures += other.failures;
        overBuffer += other.overBuffer;
        for (unsigned length = 0; length <= kMaxWalkSymbols; ++length) {
            byLength[length] += other.byLength[length];
        }
        firstFailures.insert(firstFailures.end(), other.firstFailures.begin(),
                             other.firstFailures.end());
    }

    unsigned maxLength() const {
        unsigned longest = 0;
        for (unsigned length = 0; length <= kMaxWalkSymbols; ++length) {
            longest = byLength[length] > 0 ? length : longest;
        }
        return longest;
    }
};

// The checks on one code: decoding ends with a width of 1, within the
// bound, with symbols only, and the whole text encodes to the code again.
void checkCode(const WordCoder& coder, FastDecoder& decoder, FastEncoder& encoder,
               std::uint32_t code, Counts& counts) {
    ++counts.codes;
    const DecodeWalk walk = decoder.decode(code);
    const char* what = nullptr;
    if (walk.width != 1) {
        what = "decoding ended with a width other than 1";
    } else if (walk.symbols >= kMaxWalkSymbols) {
        what = "decoding did not end within its bound";
    } else {
        for (const char* at = decoder.text(); *at != '\0' && what == nullptr; ++at) {
            if (coder.symbolClassOf(static_cast<unsigned char>(*at)) ==
                SymbolClass::NotInAlphabet) {
                what = "the text holds a byte outside the alphabet";
            }
        }
        if (what == nullptr && encoder.encode(decoder.text()) != code) {
            what = "the text does not encode to the code again";
        }
    }
    counts.byLength[walk.symbols < kMaxWalkSymbols ? walk.symbols : kMaxWalkSymbols] += 1;
    if (walk.symbols > kDecodeCapacity - 1) {
        ++counts.overBuffer;
    }
    if (what != nullptr) {
        ++counts.failures;
        if (counts.firstFailures.size() < kFailuresShown) {
            counts.firstFailures.push_back(Failure{code, what});
        }
    }
}

struct Range {
    std::uint64_t first;
    std::uint64_t last;
    std::uint64_t size() const { return last - first + 1; }
};

void sweepWorker(const WordCoder& coder, Range range, std::atomic<std::uint64_t>& nextChunk,
                 std::atomic<std::uint64_t>& done, Counts& counts) {
    // About 20 KB of walk state each: on the heap, not on a thread's stack.
    const auto decoder = std::make_unique<FastDecoder>(coder);
    const auto encoder = std::make_unique<FastEncoder>(coder);
    const std::uint64_t chunks = (range.size() + kChunkCodes - 1) / kChunkCodes;
    for (std::uint64_t chunk; (chunk = nextChunk.fetch_add(1)) < chunks;) {
        const std::uint64_t from = range.first + chunk * kChunkCodes;
        const std::uint64_t to = std::min(range.last, from + kChunkCodes - 1);
        for (std::uint64_t code = from; code <= to; ++code) {
            if ((code - from) % kInterruptCheckCodes == 0 && interrupted.load()) {
                done.fetch_add(code - from);
                return;
            }
            checkCode(coder, *decoder, *encoder, static_cast<std::uint32_t>(code), counts);
        }
        done.fetch_add(to - from + 1);
    }
}

void showProgress(std::uint64_t done, std::uint64_t total, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    std::fprintf(stderr, "\rwordcode: sweep %5.1f %%  %7.1f M codes/s  %4.0f s left ",
                 100.0 * static_cast<double>(done) / static_cast<double>(total), rate / 1e6, left);
}

void printText(const Counts& counts, double seconds, unsigned threads, bool stopped) {
    std::printf("codes:        %llu%s\n", static_cast<unsigned long long>(counts.codes),
                stopped ? " (interrupted)" : "");
    std::printf("failures:     %llu\n", static_cast<unsigned long long>(counts.failures));
    std::printf("longest text: %u symbols\n", counts.maxLength());
    std::printf("over buffer:  %llu (more than %u symbols)\n",
                static_cast<unsigned long long>(counts.overBuffer), kDecodeCapacity - 1);
    std::printf("time:         %.1f s on %u threads\n", seconds, threads);
    std::printf("length  codes\n");
    for (unsigned length = 0; length <= kMaxWalkSymbols; ++length) {
        if (counts.byLength[length] > 0) {
            std::printf("%6u  %llu\n", length,
                        static_cast<unsigned long long>(counts.byLength[length]));
        }
    }
    for (const Failure& failure : counts.firstFailures) {
        char code[9] = {};
        formatCode(failure.code, code);
        std::printf("failure: %s: %s\n", code, failure.what);
    }
}

void printJson(const Counts& counts, Range range, double seconds, unsigned threads, bool stopped) {
    char first[9] = {};
    char last[9] = {};
    formatCode(static_cast<std::uint32_t>(range.first), first);
    formatCode(static_cast<std::uint32_t>(range.last), last);
    std::printf(
        "{\"first\": \"%s\", \"last\": \"%s\", \"codes\": %llu, \"failures\": %llu, "
        "\"max_length\": %u, \"over_buffer\": %llu, \"interrupted\": %s, "
        "\"seconds\": %.3f, \"threads\": %u, \"by_length\": {",
        first, last, static_cast<unsigned long long>(counts.codes),
        static_cast<unsigned long long>(counts.failures), counts.maxLength(),
        static_cast<unsigned long long>(counts.overBuffer), stopped ? "true" : "false", seconds,
        threads);
    bool firstLength = true;
    for (unsigned length = 0; length <= kMaxWalkSymbols; ++length) {
        if (counts.byLength[length] > 0) {
            std::printf("%s\"%u\": %llu", firstLength ? "" : ", ", length,
                        static_cast<unsigned long long>(counts.byLength[length]));
            firstLength = false;
        }
    }
    std::printf("}, \"first_failures\": [");
    for (std::size_t i = 0; i < counts.firstFailures.size(); ++i) {
        char code[9] = {};
        formatCode(counts.firstFailures[i].code, code);
        std::printf("%s{\"code\": \"%s\", \"what\": \"%s\"}", i == 0 ? "" : ", ", code,
                    counts.firstFailures[i].what);
    }
    std::printf("]}\n");
}

}  // namespace

int runSweep(const WordCoder& coder, const SweepOptions& options) {
    const auto first = parseCode(options.first);
    const auto last = parseCode(options.last);
    if (!first || !last) {
        std::fprintf(stderr,
                     "wordcode: --%s: \"%s\" is not a code: expected 1 to 8 hexadecimal digits\n",
                     !first ? "first" : "last", (!first ? options.first : options.last).c_str());
        return 2;
    }
    if (*first > *last) {
        std::fprintf(stderr, "wordcode: --first %08X lies after --last %08X\n", *first, *last);
        return 2;
    }
    if (options.threads == 0) {
        std::fprintf(stderr, "wordcode: --threads: must be at least 1\n");
        return 2;
    }
    const Range range{*first, *last};
    const unsigned threads = options.threads;

    interrupted.store(false);
    const auto previousHandler = std::signal(SIGINT, onInterrupt);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> done{0};
    std::vector<Counts> counts(threads);
    std::vector<std::thread> workers;
    std::atomic<unsigned> running{threads};
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            sweepWorker(coder, range, nextChunk, done, counts[t]);
            running.fetch_sub(1);
        });
    }
    // The progress line, a few times a second; the workers never wait for it.
    const bool progress = isTerminal(2);
    // Short naps, so that a small range ends at once; the line is redrawn
    // every quarter of a second.
    auto lastShown = start;
    while (running.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - lastShown >= std::chrono::milliseconds(250)) {
            lastShown = now;
            const std::chrono::duration<double> elapsed = now - start;
            showProgress(done.load(), range.size(), elapsed.count());
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::signal(SIGINT, previousHandler);
    if (progress) {
        std::fprintf(stderr, "\r%70s\r", "");
    }

    Counts total;
    for (const Counts& part : counts) {
        total.merge(part);
    }
    std::sort(total.firstFailures.begin(), total.firstFailures.end(),
              [](const Failure& a, const Failure& b) { return a.code < b.code; });
    if (total.firstFailures.size() > kFailuresShown) {
        total.firstFailures.resize(kFailuresShown);
    }
    const bool stopped = interrupted.load();
    if (options.json) {
        printJson(total, range, elapsed.count(), threads, stopped);
    } else {
        printText(total, elapsed.count(), threads, stopped);
    }
    if (stopped) {
        std::fprintf(stderr, "wordcode: sweep interrupted after %llu of %llu codes\n",
                     static_cast<unsigned long long>(total.codes),
                     static_cast<unsigned long long>(range.size()));
        return 130;  // the shell's status for a run stopped by SIGINT
    }
    return total.failures > 0 ? 1 : 0;
}

}  // namespace wordcode::cli
