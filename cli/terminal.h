// Whether a file descriptor is a terminal, on POSIX systems and on Windows.
#pragma once

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace wordcode::cli {

inline bool isTerminal(int fd) {
#ifdef _WIN32
    return _isatty(fd) != 0;
#else
    return ::isatty(fd) != 0;
#endif
}

}  // namespace wordcode::cli
