// The report: its line format on small lists, the whole program's output
// byte for byte, whatever arguments, environment and input it is given, and
// its failure when that output cannot be written.
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_contents.h"
#include "program_runner.h"
#include "report.h"

namespace {

// Runs printReport in this process and returns what it wrote to standard output. The list is taken
// by value, so printReport gets a writable, NUL-terminated buffer of its own. Text still in
// stdio's buffer belongs to the capture, so it is flushed before the capture ends.
std::string reportOf(std::string list) {
    testing::internal::CaptureStdout();
    wordcode::printReport(list.data());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A report line holds the word right-aligned in 15 columns, its code as eight hex digits, a flag
// that is 0 when the word came back, and the decoded text with its padding. "A" gets the code of
// "a", 297CC832, and comes back in lower case. An empty line is still a word: it prints a line of
// its own with code 0, also between two others.
TEST(Report, LinesOfSmallLists) {
    struct Case {
        const char* name;
        std::string list;
        std::string report;
    };
    const Case cases[] = {
        {"empty list", "", ""},
        {"one word", "a\n", "<              a>: 297CC832 0: <a   >\n"},
        {"upper case", "A\n", "<              A>: 297CC832 0: <a   >\n"},
        {"empty word", "\n", "<               >: 00000000 0: <   >\n"},
        {"two words and an empty one", "s\n\na\n",
         "<              s>: 00040000 0: <s   >\n"
         "<               >: 00000000 0: <   >\n"
         "<              a>: 297CC832 0: <a   >\n"},
        {"bytes after the last newline are not processed", "a\nbcd",
         "<              a>: 297CC832 0: <a   >\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportOf(c.list), c.report);
    }
}

TEST(Report, WidthOfTheWordField) {
    const std::string fifteen = reportOf("abcdefghijklmno\n");
    EXPECT_EQ(fifteen.substr(0, 19), "<abcdefghijklmno>: ");
    const std::string sixteen = reportOf("abcdefghijklmnop\n");
    EXPECT_EQ(sixteen.substr(0, 20), "<abcdefghijklmnop>: ");  // printed whole
    // A word that does not fit prints 1 and what came back.
    EXPECT_NE(fifteen.find(" 1: <"), std::string::npos) << fifteen;
}

TEST(Report, ProgramOutputEqualsTheCommittedReport) {
    const std::string expected = readFile(EXPECTED_REPORT_PATH);
    // An empty expectation would equal the output of a program that prints nothing, so the test
    // stops here.
    ASSERT_FALSE(expected.empty());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string input;
    };
    // All cases share one expected report: a run that let an option, a locale variable or its
    // input change a byte would differ from it.
    const Case cases[] = {
        {"plain", {}, {}, ""},
        {"arguments", {"--help", "encode", "abc", "-"}, {}, ""},
        {"environment", {}, {"LANG=de_DE.UTF-8", "LC_ALL=C", "WORDCODE=abc"}, ""},
        {"standard input", {}, {}, "hello\nworld\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(ROUNDTRIP_PATH, c.arguments, c.input, c.environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both reports whole, as
        // EXPECT_EQ would.
        EXPECT_TRUE(run.out == expected) << "the report differs from " << EXPECTED_REPORT_PATH;
    }
    // 475 lines, and the line of "a" as documented.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 475);
    EXPECT_NE(expected.find("<              a>: 297CC832 0: <a   >\n"), std::string::npos);
}

// Covers two ways to lose the output, each with its own errno: a target that is full and a
// descriptor that is closed. In both the program must exit with 2 and say why on standard error.
TEST(Report, ProgramFailsWhenItsOutputIsLost) {
    struct Case {
        const char* name;
        OutputTarget output;
        int error;
    };
    const Case cases[] = {
        {"standard output refuses every write", OutputTarget::Full, ENOSPC},
        {"standard output closed", OutputTarget::Closed, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(ROUNDTRIP_PATH, {}, "", {}, c.output);
        EXPECT_EQ(run.status, 2);
        // The reason is taken from strerror here too, so the test does not depend on how the C
        // library words it.
        EXPECT_EQ(run.err, std::string("roundtrip: standard output: write error: ") +
                               std::strerror(c.error) + "\n");
    }
}

}  // namespace
