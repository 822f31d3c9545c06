// Commands as 32-bit constants: each case label is the code of its word,
// computed by the compiler, which refuses a word that would not come back
// exactly from its code ("communication"_wc does not compile).
#include <wordcode/wordcode.hpp>

#include <cstdint>
#include <cstdio>

using namespace wordcode::literals;

const char* meaning(std::uint32_t code) {
    switch (code) {
        case "jump"_wc: return "jumps";
        case "run"_wc: return "runs";
        case "stop"_wc: return "stops";
        default: return "is not a command";
    }
}

int main(int argc, char** argv) {
    const wordcode::Codec codec;
    for (int i = 1; i < argc; ++i) {
        // "Run" and "run." have the code of "run": the coder folds case
        // and reads bytes outside its alphabet as spaces.
        const std::uint32_t code = codec.encode(argv[i]);
        std::printf("%s %08X %s\n", argv[i], static_cast<unsigned>(code), meaning(code));
    }
    static_assert(wordcode::codeOf("jump") == "jump"_wc);
    return 0;
}
