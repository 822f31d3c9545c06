// A program of your own that packs a word into 32 bits with the installed
// wordcode library, gets it back and checks that it is the same word.
#include <wordcode/word_coder.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    const char* word = argc > 1 ? argv[1] : "apple";
    wordcode::WordCoder coder;
    coder.init();
    const std::uint32_t code = coder.encode(word);
    char text[wordcode::kDecodeCapacity];
    coder.decode(code, text, sizeof text);
    // The decoded text is padded with spaces; compare allows them and folds case.
    const bool fits = coder.compare(word, text) == 0;
    std::printf("%s %08X <%s> %s\n", word, static_cast<unsigned>(code), text,
                fits ? "fits" : "does not fit");
    return fits ? 0 : 1;
}
