// The wordcode commands. Each returns the exit status: 0, 1 where a
// command defines it, 2 after bad input.
#pragma once

#include <string>
#include <vector>

#include "word_coder.h"

namespace wordcode::cli {

int runEncode(const WordCoder& coder, const std::vector<std::string>& words);
int runDecode(const WordCoder& coder, const std::vector<std::string>& codes, bool keepPadding);
int runCheck(const WordCoder& coder, const std::vector<std::string>& words, bool explain);
int runStats(const WordCoder& coder, const std::vector<std::string>& files, bool json);

struct SweepOptions {
    std::string first = "0";
    std::string last = "FFFFFFFF";
    unsigned threads = 1;
    bool json = false;
};

// Exit status 1 on any failing code, 2 on bad options, 130 when interrupted.
int runSweep(const WordCoder& coder, const SweepOptions& options);

}  // namespace wordcode::cli
