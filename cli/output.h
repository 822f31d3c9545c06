// Standard output's health. A result that could not be written is lost, and
// a lost result is never a success: the first failed write ends the run.
#pragma once

#include <string>

namespace wordcode::cli {

// Thrown once standard output has refused a write; main reports it and
// exits with status 2.
struct OutputError {
    int error;  // errno of the failed write
};

// Throws OutputError when a write to standard output has failed since the
// start. Cheap: called after every result.
void checkOutput();

// Flushes standard output, then checks it as checkOutput does.
void finishOutput();

// "standard output: write error: No space left on device"
std::string describe(const OutputError& failure);

}  // namespace wordcode::cli
