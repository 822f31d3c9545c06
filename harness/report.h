// The round-trip report: one line per word of a newline-separated list.
#pragma once

namespace wordcode {

// Encodes, decodes and compares every newline-terminated word of list and
// prints one report line for each; the newlines become NULs. Bytes after
// the last newline are not processed.
void printReport(char* list);

}  // namespace wordcode
