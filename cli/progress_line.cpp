#include "progress_line.h"

#include <algorithm>
#include <cstdio>

#include "display_columns.h"
#include "terminal.h"

namespace wordcode::cli {

namespace {

// The columns of the line on screen; 0 when none is showing. Only the main
// thread draws or clears it.
std::size_t shownColumns = 0;

}  // namespace

ProgressLine::ProgressLine() : enabled_(isTerminal(2)), start_(Clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() {
    clearProgressLine();
}

bool ProgressLine::due() {
    if (!enabled_) {
        return false;
    }
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) {
        return false;
    }
    last_ = now;
    return true;
}

void ProgressLine::show(const std::string& text) const {
    if (!enabled_) {
        return;
    }
    // The last column stays free: some terminals wrap as soon as it is
    // written, and a wrapped line leaves a stale row behind.
    const unsigned terminal = terminalColumns(2);
    const std::string cut(cutToColumns(text, terminal > 1 ? terminal - 1 : 0));
    const std::size_t columns = displayColumns(cut);
    // Pad over what a longer line before it left on screen, within the width.
    std::size_t padding = shownColumns > columns ? shownColumns - columns : 0;
    padding = std::min<std::size_t>(padding, terminal > columns + 1 ? terminal - 1 - columns : 0);
    std::fprintf(stderr, "\r%s%*s", cut.c_str(), static_cast<int>(padding), "");
    shownColumns = columns + padding;
}

void clearProgressLine() {
    if (shownColumns > 0) {
        // Never past the width, should the terminal have narrowed since.
        const unsigned terminal = terminalColumns(2);
        const std::size_t columns =
            std::min<std::size_t>(shownColumns, terminal > 1 ? terminal - 1 : 0);
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(columns), "");
        shownColumns = 0;
    }
}

}  // namespace wordcode::cli
