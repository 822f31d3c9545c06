// A status line on standard error, redrawn in place while a long run goes
// on, and only when standard error is a terminal. Messages clear it first,
// so that they never share its line. It is cut to the terminal's width, as
// wide as it is at each redraw, since a line that wraps cannot be redrawn.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace wordcode::cli {

class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // True when the line should be redrawn now: on a terminal, once the run
    // has lasted a second, at most four times a second.
    bool due();
    void show(const std::string& text) const;

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point last_;
};

// The columns text takes on a terminal: 2 for a wide (East Asian) character,
// 0 for a combining mark, 1 for any other character or stray byte.
std::size_t displayColumns(std::string_view text);

// The longest start of text that takes at most columns columns, never cut
// inside a UTF-8 character.
std::string_view cutToColumns(std::string_view text, std::size_t columns);

// Wipes the progress line, if one is showing, before a message is written.
void clearProgressLine();

}  // namespace wordcode::cli
