#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wordcode::tools {

bool flushedStandardOutput(const char* program) {
    // The stream's error flag keeps any earlier failed write; the flush
    // writes what is still buffered, and errno says why either failed.
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && std::ferror(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "%s: standard output: write error: %s\n", program,
                 reason != 0 ? std::strerror(reason) : "unknown error");
    return false;
}

}  // namespace wordcode::tools
