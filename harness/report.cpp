#include "report.h"

#include <cstdio>

#include "word_coder.h"

namespace wordcode {

namespace {

WordCoder coder;
// Reused for every word and never cleared: each decode writes its own NUL.
char decodeBuffer[kDecodeCapacity];

}  // namespace

void printReport(char* list) {
    coder.init();
    if (list[0] == '\0') {
        return;
    }
    char* word = list;
    for (char* at = list; *at != '\0'; ++at) {
        if (*at != '\n') {
            continue;
        }
        *at = '\0';  // terminates the word in place
        std::printf("<%15s>: ", word);
        const std::uint32_t code = coder.encode(word);
        std::printf("%08X ", static_cast<unsigned>(code));
        coder.decode(code, decodeBuffer, kDecodeCapacity);
        std::printf("%i: <%s>\n", coder.compare(word, decodeBuffer), decodeBuffer);
        word = at + 1;
    }
}

}  // namespace wordcode
