// Whether a file descriptor is a terminal, and how wide it is, on POSIX
// systems and on Windows.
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

// The columns of the terminal on fd as it is now (it may be resized at any
// time); COLUMNS when the terminal does not say, 80 when nothing does.
unsigned terminalColumns(int fd);

}  // namespace wordcode::cli
