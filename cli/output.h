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

// With line buffering each result is written as soon as it is made, as
// for a coprocess that waits for each answer; otherwise results go out in
// blocks.
void setLineBuffered(bool lineBuffered);
bool lineBuffered();

// After each result: flushes it when line-buffered, then checks output.
void resultWritten();

// Flushes standard output, then checks it as checkOutput does.
void finishOutput();

// "standard output: write error: No space left on device"
std::string describe(const OutputError& failure);

}  // namespace wordcode::cli
