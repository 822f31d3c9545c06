// The report: its line format on small lists, and the whole program's output
// byte for byte, whatever arguments, environment and input it is given.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"

extern char** environ;

namespace {

std::string reportOf(std::string list) {
    testing::internal::CaptureStdout();
    wordcode::printReport(list.data());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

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
        {"bytes after the last newline are not processed", "a\nbcd", "<              a>: 297CC832 0: <a   >\n"},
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

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

struct ProgramRun {
    std::string out;
    int status;
};

// Runs the program with the given arguments and extra environment, with
// standard input fed from a pipe holding input.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
               const std::string& input) {
    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);

    std::vector<std::string> argumentText = {ROUNDTRIP_PATH};
    argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argumentText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environmentText = extraEnvironment;
    for (char** e = environ; *e != nullptr; ++e) {
        environmentText.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environmentText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, ROUNDTRIP_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    // The input is small enough for the pipe; the program never reads it.
    EXPECT_EQ(write(toChild[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(toChild[1]);
    ProgramRun run{{}, -1};
    char chunk[4096];
    for (ssize_t got; (got = read(fromChild[0], chunk, sizeof chunk)) > 0;) {
        run.out.append(chunk, static_cast<std::size_t>(got));
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Report, ProgramOutputEqualsTheCommittedReport) {
    const std::string expected = readFile(EXPECTED_REPORT_PATH);
    ASSERT_FALSE(expected.empty());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string input;
    };
    const Case cases[] = {
        {"plain", {}, {}, ""},
        {"arguments", {"--help", "encode", "abc", "-"}, {}, ""},
        {"environment", {}, {"LANG=de_DE.UTF-8", "LC_ALL=C", "WORDCODE=abc"}, ""},
        {"standard input", {}, {}, "hello\nworld\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.arguments, c.environment, c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out == expected) << "the report differs from " << EXPECTED_REPORT_PATH;
    }
    // 475 lines, and the line of "a" as documented.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 475);
    EXPECT_NE(expected.find("<              a>: 297CC832 0: <a   >\n"), std::string::npos);
}

}  // namespace
