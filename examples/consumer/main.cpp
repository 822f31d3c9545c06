// A program of your own that packs a word into 32 bits with the installed
// wordcode library, gets it back and checks that it is the same word.
#include <wordcode/wordcode.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const char* word = argc > 1 ? argv[1] : "apple";
    const wordcode::Codec codec;  // the built-in model; wordcode::Codec(model) for another
    const std::uint32_t code = codec.encode(word);
    // As the report's 20-byte buffer holds it, padding included; decode(code) drops the padding.
    const std::string text = codec.decodePadded(code);
    // fits: the code gives the word back, with case folded and padding allowed.
    const bool fits = codec.fits(word);
    std::printf("%s %08X <%s> %s\n", word, static_cast<unsigned>(code), text.c_str(),
                fits ? "fits" : "does not fit");
    return fits ? 0 : 1;
}
