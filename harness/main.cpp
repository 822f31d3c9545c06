// roundtrip: prints the round-trip report of the built-in word list. It
// reads no arguments, environment, files or standard input. It exits with
// status 0, or with 2 and a message on standard error when the report could
// not be written whole: a cut report must not pass for the real one.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report.h"
#include "test_words.h"

namespace {

constexpr int kTroubleStatus = 2;

}  // namespace

int main() {
    wordcode::printReport(kTestWords);
    // The stream's error flag keeps any earlier failed write; the flush
    // writes what is still buffered.
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    if (!flushed || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "roundtrip: standard output: write error: %s\n",
                     flushError != 0 ? std::strerror(flushError) : "unknown error");
        return kTroubleStatus;
    }
    return 0;
}
