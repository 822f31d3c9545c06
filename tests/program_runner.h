// Runs a program as a child process with chosen arguments, environment and
// standard input, and collects its output and exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where the child's standard output goes: a pipe that the test reads, a
// device that refuses every write, or nowhere (the descriptor closed).
enum class OutputTarget { Pipe, Full, Closed };

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 if it did not exit normally
};

// input is written to the child's standard input, which is then closed;
// with an inputPath, standard input is that file (or directory) instead.
ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input = "",
                      const std::vector<std::string>& extraEnvironment = {},
                      OutputTarget output = OutputTarget::Pipe, const std::string& inputPath = "");

// A child still running, for tests that talk to it or signal it: write to
// input, read from output, then finish it.
struct StartedProgram {
    pid_t pid = 0;
    int input = -1;
    int output = -1;
    int error = -1;
};

StartedProgram startProgram(const std::string& path, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& extraEnvironment = {},
                            OutputTarget output = OutputTarget::Pipe,
                            const std::string& inputPath = "");

// Closes the child's input if still open, collects the rest of its output
// and waits for it; a child still running after timeoutSeconds is killed.
ProgramRun finishProgram(StartedProgram& program, int timeoutSeconds = 120);
