// sweep: decodes every code of a range on all cores and checks each one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "fast_coder.h"
#include "hex_code.h"
#include "progress_line.h"
#include "shown_text.h"

namespace wordcode::cli {

namespace {

// Workers take the range in chunks of consecutive codes, so that each walk
// shares all but its last symbols with the one before.
constexpr std::uint64_t kChunkCodes = 1 << 16;
// Workers look at the interrupt flag once in this many codes, 16 times in a full chunk of 65536,
// so that a stop is noticed soon without an atomic load for each code.
constexpr std::uint64_t kInterruptCheckCodes = 4096;
// This caps both the list each worker keeps and the merged list in the report; the failure count
// itself has no cap.
constexpr std::size_t kFailuresShown = 10;

std::atomic<bool> interrupted{false};

// A signal handler may do very little, so this one just raises the flag. The workers poll it and
// leave on their own, and runSweep reports the stop afterwards.
extern "C" void onInterrupt(int /*signal*/) {
    interrupted.store(true);
}

// The reason points at a string literal from checkCode, so it stays valid after the worker is gone
// and can go into JSON without escaping.
struct Failure {
    std::uint32_t code;
    const char* what;
};

// Each worker fills its own tally without locks; runSweep merges them once the threads are joined.
struct Counts {
    std::uint64_t codes = 0;
    std::uint64_t failures = 0;
    std::uint64_t overBuffer = 0;
    // Indexed by symbol count. The last slot gathers the walks that reached kMaxWalkSymbols, which
    // checkCode records as failures.
    std::uint64_t byLength[kMaxWalkSymbols + 1] = {};
    std::vector<Failure> firstFailures;

    // Failures are appended without a cap or an order, so the caller has to sort and cut the list
    // after the last merge.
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

    // Slots are visited in rising order, so the last one in use wins. The result is 0 when nothing
    // was counted.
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
// inStep: whether the encoder's last word was the decoder's last text.
void checkCode(const WordCoder& coder, FastDecoder& decoder, FastEncoder& encoder, bool& inStep,
               std::uint32_t code, Counts& counts) {
    ++counts.codes;
    const DecodeWalk walk = decoder.decode(code);
    // The symbols the text shares with the text before were checked with it,
    // and the encoder has them where it coded that text last.
    const unsigned shared = inStep ? decoder.sharedWithLast() : 0;
    // Cleared first and set again just before the encoder runs. When a check fails earlier, the
    // encoder never sees this text, so the next code is checked from its first symbol with nothing
    // taken as shared.
    inStep = false;
    const char* what = nullptr;
    if (walk.width != 1) {
        what = "decoding ended with a width other than 1";
    } else if (walk.symbols >= kMaxWalkSymbols) {
        what = "decoding did not end within its bound";
    } else {
        // Starts behind the shared prefix and stops at the first bad byte. With 5 shared symbols
        // in a text of 7, two are looked at.
        for (const char* at = decoder.text() + shared; *at != '\0' && what == nullptr; ++at) {
            if (coder.symbolClassOf(static_cast<unsigned char>(*at)) ==
                SymbolClass::NotInAlphabet) {
                what = "the text holds a byte outside the alphabet";
            }
        }
        if (what == nullptr) {
            // Set even if the comparison below fails: the encoder has then coded this very text,
            // which is all that the next call relies on.
            inStep = true;
            if (encoder.encodeAfter(decoder.text(), shared) != code) {
                what = "the text does not encode to the code again";
            }
        }
    }
    // The index is held at the last slot, so a walk that overran its bound cannot write past the
    // array.
    counts.byLength[walk.symbols < kMaxWalkSymbols ? walk.symbols : kMaxWalkSymbols] += 1;
    // A text this long is counted for the report but is no failure by itself.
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

// Both ends are included, and first must not exceed last. The fields have 64 bits because the full
// range holds 2^32 codes, one more than 32 bits can express.
struct Range {
    std::uint64_t first;
    std::uint64_t last;
    std::uint64_t size() const { return last - first + 1; }
};

// One worker's walk state, made before its thread starts: about 150 KB,
// on the heap rather than on a thread's stack.
struct Worker {
    Worker(const WordCoder& coder, const ContextTable& table)
        : decoder(coder, table), encoder(coder, table) {}
    FastDecoder decoder;
    FastEncoder encoder;
    // Starts false, as the encoder has coded nothing yet. It then carries over from chunk to chunk
    // along with the decoder and encoder it describes.
    bool inStep = false;
    Counts counts;
};

// Runs on each thread until the chunks run out or an interrupt is seen. Chunks are handed out by a
// shared counter, so a fast worker simply takes more of them; everything else it writes is its
// own, apart from the done count.
void sweepWorker(const WordCoder& coder, Range range, std::atomic<std::uint64_t>& nextChunk,
                 std::atomic<std::uint64_t>& done, Worker& worker) {
    // Rounded up so that a partial chunk counts. A range of 65537 codes gives (65537 + 65535) /
    // 65536 = 2 chunks, the second holding a single code.
    const std::uint64_t chunks = (range.size() + kChunkCodes - 1) / kChunkCodes;
    for (std::uint64_t chunk; (chunk = nextChunk.fetch_add(1)) < chunks;) {
        const std::uint64_t from = range.first + chunk * kChunkCodes;
        const std::uint64_t to = std::min(range.last, from + kChunkCodes - 1);
        // The counter needs 64 bits: a 32-bit one would wrap to 0 after FFFFFFFF and the loop
        // would never end.
        for (std::uint64_t code = from; code <= to; ++code) {
            if ((code - from) % kInterruptCheckCodes == 0 && interrupted.load()) {
                // Adds just the codes of this chunk that were checked; the current one was not.
                done.fetch_add(code - from);
                return;
            }
            checkCode(coder, worker.decoder, worker.encoder, worker.inStep,
                      static_cast<std::uint32_t>(code), worker.counts);
        }
        done.fetch_add(to - from + 1);
    }
}

// The rate is the average since the start. With 1000 M of 4295 M codes done in 10 s, it is 100 M
// codes/s and leaves about 33 s. A zero time or rate gives 0 rather than a division by zero.
std::string progressText(std::uint64_t done, std::uint64_t total, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    char text[96];
    std::snprintf(text, sizeof text, "wordcode: sweep %5.1f %%  %7.1f M codes/s  %4.0f s left",
                  100.0 * static_cast<double>(done) / static_cast<double>(total), rate / 1e6, left);
    return text;
}

void printText(const Counts& counts, double seconds, unsigned threads, bool stopped,
               const ModelChoice& model) {
    std::printf("codes:        %llu%s\n", static_cast<unsigned long long>(counts.codes),
                stopped ? " (interrupted)" : "");
    std::printf("failures:     %llu\n", static_cast<unsigned long long>(counts.failures));
    std::printf("longest text: %u symbols\n", counts.maxLength());
    std::printf("over buffer:  %llu (more than %u symbols)\n",
                static_cast<unsigned long long>(counts.overBuffer), kDecodeCapacity - 1);
    std::printf("time:         %.1f s on %u thread%s\n", seconds, threads, threads == 1 ? "" : "s");
    std::printf("model:        %s (%s)\n", fingerprintText(model.model.fingerprint()).c_str(),
                model.shownOrigin().c_str());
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

void printJson(const Counts& counts, Range range, double seconds, unsigned threads, bool stopped,
               const ModelChoice& model) {
    char first[9] = {};
    char last[9] = {};
    formatCode(static_cast<std::uint32_t>(range.first), first);
    formatCode(static_cast<std::uint32_t>(range.last), last);
    std::printf(
        "{\"first\": \"%s\", \"last\": \"%s\", \"codes\": %llu, \"failures\": %llu, "
        "\"max_length\": %u, \"over_buffer\": %llu, \"interrupted\": %s, "
        "\"seconds\": %.3f, \"threads\": %u, \"model\": \"%s\", \"by_length\": {",
        first, last, static_cast<unsigned long long>(counts.codes),
        static_cast<unsigned long long>(counts.failures), counts.maxLength(),
        static_cast<unsigned long long>(counts.overBuffer), stopped ? "true" : "false", seconds,
        threads, fingerprintText(model.model.fingerprint()).c_str());
    // The loop index cannot decide the comma, since empty lengths are skipped and the first one
    // printed may be any.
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

// Takes plain digits only, with no sign or spaces. Leading zeros are accepted as long as the text
// stays within nine characters, so 007 is 7.
std::optional<unsigned> parseDecimal(const std::string& text, unsigned lowest, unsigned highest) {
    // Nine digits cannot overflow: below 10^9 < 2^32.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned> parseThreads(const std::string& text) {
    return parseDecimal(text, 1, kMaxSweepThreads);
}

unsigned defaultSweepThreads() {
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMaxSweepThreads);
}

int runSweep(const WordCoder& coder, const ModelChoice& model, const SweepOptions& options) {
    const auto first = parseCode(options.first);
    const auto last = parseCode(options.last);
    if (!first || !last) {
        std::fprintf(stderr, "wordcode: --%s: %s\n", !first ? "first" : "last",
                     notACode(!first ? options.first : options.last).c_str());
        return 2;
    }
    if (*first > *last) {
        std::fprintf(stderr, "wordcode: --first %08X lies after --last %08X\n", *first, *last);
        return 2;
    }
    unsigned threads = defaultSweepThreads();
    if (options.threads) {
        const auto parsed = parseThreads(*options.threads);
        if (!parsed) {
            std::fprintf(stderr, "wordcode: --threads: %s is not a number from 1 to %u\n",
                         quotedBytes(*options.threads).c_str(), kMaxSweepThreads);
            return 2;
        }
        threads = *parsed;
    }
    const Range range{*first, *last};

    // Reset before the handler goes in, so that a flag left by an earlier sweep cannot stop this
    // one at once.
    interrupted.store(false);
    const auto previousHandler = std::signal(SIGINT, onInterrupt);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<unsigned> running{0};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> started;
    workers.reserve(threads);
    started.reserve(threads);
    std::string startFailure;
    // Each worker's state is made just before its thread starts, so that
    // memory goes only to threads that run. The first worker that cannot be
    // made or started ends the list; those running share the range.
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers.push_back(std::make_unique<Worker>(coder, model.model.table()));
            // Counted before the thread exists. If the thread counted itself, the wait loop below
            // could see 0 and end before a slow starter had begun. A failed start takes the count
            // back.
            running.fetch_add(1);
            try {
                // The worker's reference is bound here, on the main thread, so the new thread
                // never reads the vector while it grows. The Worker lives on the heap and keeps
                // its address.
                started.emplace_back([&, &mine = *workers.back()] {
                    sweepWorker(coder, range, nextChunk, done, mine);
                    running.fetch_sub(1);
                });
            } catch (...) {
                running.fetch_sub(1);
                throw;
            }
        } catch (const std::bad_alloc&) {
            startFailure = "out of memory";
            break;
        } catch (const std::exception& error) {
            startFailure = error.what();
            break;
        }
    }
    if (started.empty()) {
        std::signal(SIGINT, previousHandler);
        std::fprintf(stderr, "wordcode: sweep: cannot start a thread: %s\n", startFailure.c_str());
        return 2;
    }
    if (started.size() < threads) {
        std::fprintf(stderr,
                     "wordcode: sweep: only %zu of %u threads could start (%s); "
                     "sweeping on %zu\n",
                     started.size(), threads, startFailure.c_str(), started.size());
    }
    {
        // The progress line, a few times a second; the workers never wait
        // for it. Short naps, so that a small range ends at once.
        ProgressLine progress;
        while (running.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (progress.due()) {
                const std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - start;
                progress.show(progressText(done.load(), range.size(), elapsed.count()));
            }
        }
    }
    // A count of 0 only says that the work is over; each thread must still be joined, as
    // destroying a joinable one ends the program.
    for (std::thread& thread : started) {
        thread.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::signal(SIGINT, previousHandler);
    const auto used = static_cast<unsigned>(started.size());

    Counts total;
    // A worker whose thread failed to start may be in this list too; its counts are all zero and
    // change nothing.
    for (const auto& worker : workers) {
        total.merge(worker->counts);
    }
    // Each worker takes chunks in rising order, so its kept failures are its lowest. Sorted
    // together and cut, they give the lowest failing codes among all that were checked, whichever
    // thread met them.
    std::sort(total.firstFailures.begin(), total.firstFailures.end(),
              [](const Failure& a, const Failure& b) { return a.code < b.code; });
    if (total.firstFailures.size() > kFailuresShown) {
        total.firstFailures.resize(kFailuresShown);
    }
    const bool stopped = interrupted.load();
    if (options.json) {
        printJson(total, range, elapsed.count(), used, stopped, model);
    } else {
        printText(total, elapsed.count(), used, stopped, model);
    }
    // An interrupt outranks failures in the exit status, though the figures printed above still
    // show any that were found.
    if (stopped) {
        std::fprintf(stderr, "wordcode: sweep interrupted after %llu of %llu codes\n",
                     static_cast<unsigned long long>(total.codes),
                     static_cast<unsigned long long>(range.size()));
        return 130;  // the shell's status for a run stopped by SIGINT
    }
    return total.failures > 0 ? 1 : 0;
}

}  // namespace wordcode::cli
