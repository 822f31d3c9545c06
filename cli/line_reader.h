// Reads lines from a file descriptor as they arrive, in bounded memory, by
// the library's wordcode::LineReader, so that wordcode and a program on the
// library read a file alike: LF or CRLF endings (a last line without one is
// kept as it is, a CR at its end included), a UTF-8 byte-order mark at the
// very start skipped. A NUL byte or an over-long line is reported instead
// of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "lines.h"

namespace wordcode::cli {

// The longest line accepted, without its line ending. Far beyond any word
// or code; a longer line is skipped without being held in memory.
using wordcode::kMaxLineBytes;

class LineReader {
public:
    enum class Status { Line, TooLong, HoldsNul, End, ReadError };

    explicit LineReader(int fd) : buffer_(fd), stream_(&buffer_), lines_(stream_) {}

    // The next line, valid until the next call. Reads only as far as the
    // line's end, so that results can be written while input still arrives.
    Status next(std::string_view& line);

    // Whether next() can return without reading: a whole line, or the
    // input's end, is at hand.
    bool lineReady() const { return buffer_.lineReady(); }

    // The number of the line last returned (1 for the first).
    std::size_t lineNumber() const { return lines_.lineNumber(); }

    // errno of the failed read, after ReadError.
    int error() const { return buffer_.error(); }

    // The bytes taken so far: up to the end of the line last returned.
    std::uint64_t bytesTaken() const { return buffer_.taken(); }

private:
    // The descriptor's bytes, each refill one read: what a pipe has handed
    // over so far, never waiting for a buffer's worth.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd) {}
        bool lineReady() const;
        int error() const { return error_; }
        std::uint64_t taken() const { return read_ - static_cast<std::uint64_t>(egptr() - gptr()); }

    protected:
        int_type underflow() override;

    private:
        int fd_;
        bool atEnd_ = false;
        int error_ = 0;
        std::uint64_t read_ = 0;  // every byte read from the descriptor
        char bytes_[1 << 16];
    };

    Buffer buffer_;
    std::istream stream_;
    wordcode::LineReader lines_;
    std::string line_;  // at most kMaxLineBytes + 1 bytes
};

}  // namespace wordcode::cli
