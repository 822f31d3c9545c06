// The wordcode commands. Each returns the exit status: 0, 1 where a
// command defines it, 2 after bad input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "word_coder.h"

namespace wordcode::cli {

// With strict, a word that is not exact is reported and not encoded, and
// the status is 1.
int runEncode(const WordCoder& coder, const std::vector<std::string>& words, bool strict);
int runDecode(const WordCoder& coder, const std::vector<std::string>& codes, bool keepPadding);
struct CheckOptions {
    bool explain = false;
    bool json = false;
    bool strict = false;  // status 1 unless every word is exact, not just fits
};
int runCheck(const WordCoder& coder, const std::vector<std::string>& words,
             const CheckOptions& options);

// A table's fingerprint as 8 upper-case hex digits: store it beside the
// codes, which mean nothing without their table.
std::string modelFingerprintText(const ContextTable& table);

// The built-in model: fingerprint, training lists, the invariant check;
// status 1 if the check fails.
int runModel(bool json);

// Status 1 when two or more distinct keys share a code.
int runCollisions(const WordCoder& coder, const std::vector<std::string>& files, bool json);
int runStats(const WordCoder& coder, const std::vector<std::string>& files, bool json);

// --threads takes 1 to this many. Each thread holds about 50 KB of walk
// state besides its stack; far more threads than cores only add overhead.
inline constexpr unsigned kMaxSweepThreads = 1024;

// One thread per core, within the bound.
unsigned defaultSweepThreads();

struct SweepOptions {
    std::string first = "0";
    std::string last = "FFFFFFFF";
    std::optional<std::string> threads;  // none: defaultSweepThreads()
    bool json = false;
};

// Exit status 1 on any failing code, 2 on bad options, 130 when interrupted.
int runSweep(const WordCoder& coder, const SweepOptions& options);

}  // namespace wordcode::cli
