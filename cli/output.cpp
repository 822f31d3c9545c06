#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wordcode::cli {

void checkOutput() {
    // The stream's error flag stays set, and errno still holds the failed
    // write's reason: every result is checked right after it is written.
    if (std::ferror(stdout) != 0) {
        throw OutputError{errno};
    }
}

namespace {

bool flushEachResult = false;

}  // namespace

void setLineBuffered(bool lineBuffered) {
    flushEachResult = lineBuffered;
}

bool lineBuffered() {
    return flushEachResult;
}

void resultWritten() {
    // An explicit flush rather than the stream's line mode, which some C
    // runtimes treat as full buffering.
    if (flushEachResult && std::fflush(stdout) != 0) {
        throw OutputError{errno};
    }
    checkOutput();
}

void finishOutput() {
    if (std::fflush(stdout) != 0) {
        throw OutputError{errno};
    }
    checkOutput();
}

std::string describe(const OutputError& failure) {
    return std::string("standard output: write error: ") +
           (failure.error != 0 ? std::strerror(failure.error) : "unknown error");
}

}  // namespace wordcode::cli
