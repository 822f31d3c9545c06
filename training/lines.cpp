#include "lines.h"

namespace wordcode {

namespace {

// Puts the bytes at the very start that begin a UTF-8 byte-order mark into
// line, and drops them once they are the whole mark. Looks only as far as
// what came could still be the mark, so that a short first line ("a\n"
// from a coprocess) is answered without waiting for more input.
void skipByteOrderMark(std::istream& in, std::string& line) {
    constexpr char kMark[] = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < sizeof kMark - 1; ++i) {
        const auto next = in.peek();
        if (next == std::char_traits<char>::eof() ||
            std::char_traits<char>::to_char_type(next) != kMark[i]) {
            return;
        }
        line += static_cast<char>(in.get());
    }
    line.clear();
}

}  // namespace

LineReader::Status LineReader::next(std::string& line) {
    line.clear();
    std::istream& in = *in_;
    if (!started_) {
        started_ = true;
        skipByteOrderMark(in, line);
    }
    // istream::getline stops at the LF, which it takes, or at the input's
    // end, or when the buffer is full: a long line comes in pieces, and is
    // held only while it could still end within the limit (one byte over,
    // for the CR that a CRLF ending drops).
    char piece[4096];
    bool any = !line.empty();
    bool tooLong = false;
    bool endedByNewline = false;
    while (in.good()) {
        in.getline(piece, sizeof piece, '\n');
        const auto got = static_cast<std::size_t>(in.gcount());
        const bool full = in.fail() && !in.eof() && !in.bad() && got == sizeof piece - 1;
        endedByNewline = !in.fail() && !in.eof();
        const std::size_t bytes = endedByNewline ? got - 1 : got;
        any = any || got > 0;
        if (!tooLong && line.size() + bytes <= maxLineBytes_ + 1) {
            line.append(piece, bytes);
        } else {
            tooLong = true;
            line.clear();
        }
        if (!full) {
            break;
        }
        in.clear(in.rdstate() & ~std::ios::failbit);  // a piece of a longer line
    }
    if (!any) {
        return Status::End;  // only the end, or a failure, was met
    }
    ++lineNumber_;
    if (endedByNewline && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (tooLong || line.size() > maxLineBytes_) {
        line.clear();
        return Status::TooLong;
    }
    return Status::Line;
}

}  // namespace wordcode
