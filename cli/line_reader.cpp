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

bool LineReader::fill() {
    start_ = 0;
    end_ = 0;
    return append();
}

bool LineReader::append() {
    for (;;) {
        const auto got = WORDCODE_READ(fd_, buffer_ + end_, sizeof buffer_ - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EINTR) {
            error_ = errno;
            atEnd_ = true;
            return false;
        }
    }
}

void LineReader::skipByteOrderMark() {
    constexpr char kMark[] = "\xEF\xBB\xBF";
    constexpr std::size_t kMarkBytes = sizeof kMark - 1;
    // A pipe may hand over the first bytes one read at a time; read on only
    // while what came could still be the mark, so that a short first line
    // ("a\n" from a coprocess) is answered without waiting for more input.
    while (end_ - start_ < kMarkBytes && std::memcmp(buffer_ + start_, kMark, end_ - start_) == 0 &&
           !atEnd_ && append()) {
    }
    if (end_ - start_ >= kMarkBytes && std::memcmp(buffer_ + start_, kMark, kMarkBytes) == 0) {
        start_ += kMarkBytes;
    }
}

bool LineReader::lineReady() const {
    return atEnd_ || std::memchr(buffer_ + start_, '\n', end_ - start_) != nullptr;
}

LineReader::Status LineReader::next(std::string_view& line) {
    if (lineNumber_ == 0 && !markChecked_) {
        markChecked_ = true;
        skipByteOrderMark();
    }
    pending_.clear();
    bool tooLong = false;
    bool sawAny = false;
    bool endedByNewline = false;
    for (;;) {
        if (start_ == end_ && (atEnd_ || !fill())) {
            if (error_ != 0) {
                return Status::ReadError;
            }
            if (!sawAny) {
                return Status::End;
            }
            break;  // a last line without its newline
        }
        sawAny = true;
        const char* from = buffer_ + start_;
        const std::size_t available = end_ - start_;
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', available));
        const std::size_t take =
            newline != nullptr ? static_cast<std::size_t>(newline - from) : available;
        // Keep at most one byte beyond the limit: enough to know the line is too long.
        if (!tooLong) {
            const std::size_t room = kMaxLineBytes + 2 - pending_.size();
            if (take < room) {
                pending_.append(from, take);
            } else {
                tooLong = true;
                pending_.clear();
            }
        }
        start_ += take;
        if (newline != nullptr) {
            ++start_;
            endedByNewline = true;
            break;
        }
    }
    ++lineNumber_;
    // Only LF and CRLF end a line: a CR that the input ends on is the line's.
    if (endedByNewline && !pending_.empty() && pending_.back() == '\r') {
        pending_.pop_back();
    }
    if (tooLong || pending_.size() > kMaxLineBytes) {
        return Status::TooLong;
    }
    if (pending_.find('\0') != std::string::npos) {
        return Status::HoldsNul;
    }
    line = pending_;
    return Status::Line;
}

}  // namespace wordcode::cli
