/*
 * Finds a width by trying sources in turn, where 0 from a helper means no answer and sends
 * terminalColumns on to the next.
 */
#include "terminal.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

namespace wordcode::cli {

namespace {

constexpr unsigned kDefaultColumns = 80;

unsigned columnsFromEnvironment() {
    const char* text = std::getenv("COLUMNS");
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The whole text must be a number: "120" gives 120, "120x" gives 0. Overflow makes strtoul
    // return its largest value, which the limit rejects.
    return *end == '\0' && value <= 10000 ? static_cast<unsigned>(value) : 0;
}

unsigned columnsFromTerminal(int fd) {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) {
        return 0;
    }
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
#endif
}

}  // namespace

unsigned terminalColumns(int fd) {
    unsigned columns = columnsFromTerminal(fd);
    if (columns == 0) {
        columns = columnsFromEnvironment();
    }
    return columns == 0 ? kDefaultColumns : columns;
}

}  // namespace wordcode::cli
