// Output that never reached standard output (a full disk, a closed
// descriptor) makes a run fail, as in every program of the project.
#pragma once

namespace wordcode::tools {

// Flushes standard output; when any of it was lost, says
// "PROGRAM: standard output: write error: REASON" and returns false.
bool flushedStandardOutput(const char* program);

}  // namespace wordcode::tools
