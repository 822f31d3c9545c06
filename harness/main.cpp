// roundtrip: prints the round-trip report of the built-in word list. It
// reads no arguments, environment, files or standard input.
#include "report.h"
#include "test_words.h"

int main() {
    wordcode::printReport(kTestWords);
    return 0;
}
