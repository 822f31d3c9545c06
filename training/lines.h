// Lines of text as wordcode's commands read them, for a program of your own
// that reads word lists: only LF and CRLF end a line (a CR elsewhere, or a
// CR that the input ends on, is the line's), a last line without its LF is
// a line, and a UTF-8 byte-order mark at the very start is skipped, since
// it marks the encoding and is no part of the first word. std::getline
// keeps the CR of a CRLF file in every line, and the BOM in the first, so
// that those words then code as other words. Valid C++17.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace wordcode {

// The longest line LineReader gives by default, without its line ending:
// the longest that wordcode's commands take. Far beyond any word.
inline constexpr std::size_t kMaxLineBytes = 4096;

class LineReader {
public:
    enum class Status {
        Line,     // line holds the next line, without its line ending
        TooLong,  // the next line is longer than the limit: skipped, never held whole
        End,      // no more lines; in.bad() tells a failed read from the input's end
    };

    // Reads in, which a file stream should open as std::ios::binary (where
    // text mode changes line endings, as on Windows, it would hide a lone
    // CR). Memory stays within about maxLineBytes however long a line is.
    explicit LineReader(std::istream& in, std::size_t maxLineBytes = kMaxLineBytes) noexcept
        : in_(&in), maxLineBytes_(maxLineBytes) {}

    // The next line into line (emptied unless Status::Line). Reads no
    // further than the line's LF, so that an answer to a line can be
    // written before the next one arrives. A NUL byte is kept: the Codec
    // ends a word there, so check for one where that matters. Throws only
    // what the stream throws (as its exceptions() mask says) and
    // std::bad_alloc.
    Status next(std::string& line);

    // The number of the line last given or skipped (1 for the first).
    std::size_t lineNumber() const noexcept { return lineNumber_; }

private:
    std::istream* in_;
    std::size_t maxLineBytes_;
    std::size_t lineNumber_ = 0;
    bool started_ = false;  // the byte-order mark was looked for
};

}  // namespace wordcode
