// Runs a program as a child process with chosen arguments, environment and
// standard input, and collects its output and exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 if it did not exit normally
};

// input is written to the child's standard input, which is then closed.
ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& input = "",
                      const std::vector<std::string>& extraEnvironment = {});
