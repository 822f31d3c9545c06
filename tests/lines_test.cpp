// wordcode::LineReader, the library's reading of lines, over any stream:
// the line endings of every reader of lines in the project, a byte-order
// mark skipped at the start only, a line over the limit skipped in bounded
// memory whatever the limit, and nothing read beyond a line's LF.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "line_ending_cases.h"
#include "lines.h"

namespace wordcode {
namespace {

using S = LineReader::Status;
using Lines = std::vector<std::pair<S, std::string>>;

Lines readAll(std::istream& in, std::size_t limit = kMaxLineBytes) {
    LineReader reader(in, limit);
    Lines lines;
    std::string line;
    for (S status; (status = reader.next(line)) != S::End;) {
        lines.emplace_back(status, line);
        EXPECT_EQ(reader.lineNumber(), lines.size());
    }
    EXPECT_EQ(reader.next(line), S::End);  // the end stays the end
    EXPECT_FALSE(in.bad());
    return lines;
}

Lines readAll(const std::string& input, std::size_t limit = kMaxLineBytes) {
    std::istringstream in(input);
    return readAll(in, limit);
}

TEST(Lines, EndLinesAtLfOrCrlfOnly) {
    for (const LineEndingCase& c : lineEndingCases()) {
        SCOPED_TRACE(c.name);
        Lines expected;
        for (const std::string& line : c.lines) {
            expected.emplace_back(line.size() > kMaxLineBytes ? std::pair{S::TooLong, std::string()}
                                                              : std::pair{S::Line, line});
        }
        EXPECT_EQ(readAll(c.input), expected);
    }
}

TEST(Lines, SkipAByteOrderMarkAtTheStartOnly) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        std::string input;
        Lines lines;
    } cases[] = {
        {mark + "a\r\n" + mark + "b\n", {{S::Line, "a"}, {S::Line, mark + "b"}}},
        {mark, {}},
        {mark + "\n", {{S::Line, ""}}},
        {"\xEF\xBB", {{S::Line, "\xEF\xBB"}}},
        {"\xEF\xBBx\n", {{S::Line, "\xEF\xBBx"}}},
        {"\xEF\n", {{S::Line, "\xEF"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(readAll(c.input), c.lines);
    }
}

// A line is given whole up to the limit, however far it is, and a longer
// one is skipped, its CR counted when no LF follows it. NUL bytes are kept.
TEST(Lines, SkipALineOverTheLimitWhateverTheLimit) {
    for (const std::size_t limit :
         {std::size_t{1}, std::size_t{5}, kMaxLineBytes, std::size_t{20000}}) {
        SCOPED_TRACE(limit);
        const auto expected = [limit](const std::string& line) {
            return line.size() > limit ? std::pair{S::TooLong, std::string()}
                                       : std::pair{S::Line, line};
        };
        const std::string longest(limit, 'z');
        const std::string over(limit + 1, 'y');
        const std::string nul("a\0", 2);
        EXPECT_EQ(
            readAll(longest + "\r\n" + over + "\n" + over + "\r\n" + nul + "\n" + longest + "\r",
                    limit),
            (Lines{expected(longest), expected(over), expected(over), expected(nul),
                   expected(longest + "\r")}));
    }
}

// An answer to a line can be written before the next line arrives.
TEST(Lines, ReadNoFurtherThanTheLineFeed) {
    std::istringstream in("one\r\ntwo\nthree");
    LineReader reader(in);
    std::string line;
    ASSERT_EQ(reader.next(line), S::Line);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(in.tellg(), 5);
    ASSERT_EQ(reader.next(line), S::Line);
    EXPECT_EQ(in.tellg(), 9);
    EXPECT_EQ(reader.next(line), S::Line);
    EXPECT_EQ(line, "three");
    EXPECT_EQ(reader.next(line), S::End);
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(line.empty());
}

// A stream that has failed gives no line, and keeps what it says of itself.
TEST(Lines, EndAtAStreamThatHasFailed) {
    std::istringstream in("one\n");
    in.setstate(std::ios::failbit);
    LineReader reader(in);
    std::string line = "left over";
    EXPECT_EQ(reader.next(line), S::End);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(in.rdstate(), std::ios::failbit);
    EXPECT_EQ(reader.lineNumber(), 0U);
}

}  // namespace
}  // namespace wordcode
