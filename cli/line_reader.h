// Reads lines from a file descriptor as they arrive, in bounded memory:
// LF or CRLF endings (a last line without one is kept as it is, a CR at its
// end included), a NUL byte or an over-long line reported instead of the
// line. A UTF-8 byte-order mark at the very start is skipped: it marks
// the encoding and is no part of the first word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wordcode::cli {

// The longest line accepted, without its line ending. Far beyond any word
// or code; a longer line is skipped without being held in memory.
inline constexpr std::size_t kMaxLineBytes = 4096;

class LineReader {
public:
    enum class Status { Line, TooLong, HoldsNul, End, ReadError };

    explicit LineReader(int fd) : fd_(fd) {}

    // The next line, valid until the next call. Reads only as far as the
    // line's end, so that results can be written while input still arrives.
    Status next(std::string_view& line);

    // Whether next() can return without reading: a whole line, or the
    // input's end, is at hand.
    bool lineReady() const;

    // The number of the line last returned (1 for the first).
    std::size_t lineNumber() const { return lineNumber_; }

    // errno of the failed read, after ReadError.
    int error() const { return error_; }

private:
    bool fill();    // refills the emptied buffer
    bool append();  // reads more after what the buffer holds
    void skipByteOrderMark();

    int fd_;
    char buffer_[1 << 16];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool markChecked_ = false;
    int error_ = 0;
    std::size_t lineNumber_ = 0;
    std::string pending_;  // a line split across reads, at most kMaxLineBytes + 1 bytes
};

}  // namespace wordcode::cli
