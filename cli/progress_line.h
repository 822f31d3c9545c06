// A status line on standard error, redrawn in place while a long run goes
// on, and only when standard error is a terminal. Messages clear it first,
// so that they never share its line. It is cut to the terminal's width, as
// wide as it is at each redraw, since a line that wraps cannot be redrawn.
#pragma once

#include <chrono>
#include <string>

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

// Wipes the progress line, if one is showing, before a message is written.
void clearProgressLine();

}  // namespace wordcode::cli
