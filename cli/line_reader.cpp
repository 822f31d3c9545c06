/*
 * Puts a stream buffer over a file descriptor and lets the library's line reader split what it
 * yields, then adds the two outcomes that the library's status lacks: a read error and a line
 * holding a NUL.
 */
#include "line_reader.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define WORDCODE_READ _read
#else
#include <unistd.h>
#define WORDCODE_READ ::read
#endif

namespace wordcode::cli {

LineReader::Buffer::int_type LineReader::Buffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // Once the end or an error is met, no more reads: a terminal's end of
    // input is not asked for twice.
    while (!atEnd_) {
        const auto got = WORDCODE_READ(fd_, bytes_, sizeof bytes_);
        if (got > 0) {
            read_ += static_cast<std::uint64_t>(got);
            setg(bytes_, bytes_, bytes_ + got);
            return traits_type::to_int_type(*gptr());
        }
        // An interrupted read (EINTR) sets neither flag, so the loop tries again.
        if (got == 0) {
            atEnd_ = true;
        } else if (errno != EINTR) {
            error_ = errno;
            atEnd_ = true;
        }
    }
    return traits_type::eof();
}

bool LineReader::Buffer::lineReady() const {
    if (atEnd_) {
        return true;
    }
    return gptr() < egptr() &&
           std::memchr(gptr(), '\n', static_cast<std::size_t>(egptr() - gptr())) != nullptr;
}

LineReader::Status LineReader::next(std::string_view& line) {
    const wordcode::LineReader::Status status = lines_.next(line_);
    // Asked before the status, because the stream shows a failed read as a plain end of input; the
    // part of a line read before the failure is not handed out as a last line.
    if (buffer_.error() != 0) {
        return Status::ReadError;
    }
    switch (status) {
        case wordcode::LineReader::Status::End: return Status::End;
        case wordcode::LineReader::Status::TooLong: return Status::TooLong;
        case wordcode::LineReader::Status::Line: break;
    }
    if (line_.find('\0') != std::string::npos) {
        return Status::HoldsNul;
    }
    line = line_;
    return Status::Line;
}

}  // namespace wordcode::cli
