#include "progress_line.h"

#include <cstdio>

#include "terminal.h"

namespace wordcode::cli {

namespace {

// The width of the line on screen; 0 when none is showing. Only the main
// thread draws or clears it.
std::size_t shownWidth = 0;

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
    // Pad over what a longer line before it left on screen.
    const std::size_t padding = shownWidth > text.size() ? shownWidth - text.size() : 0;
    std::fprintf(stderr, "\r%s%*s", text.c_str(), static_cast<int>(padding), "");
    shownWidth = text.size() + padding;
}

void clearProgressLine() {
    if (shownWidth > 0) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownWidth), "");
        shownWidth = 0;
    }
}

}  // namespace wordcode::cli
