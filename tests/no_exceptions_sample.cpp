// The C++ API in a program built with -fno-exceptions, as C++17: each part
// of it is used once and its result printed, for the test to compare.
#include <wordcode/wordcode.hpp>

#include <cstdio>
#include <string>
#include <vector>

// Nothing here reads arguments or input, and a failed step only changes the printed text: the exit
// status is 0 either way, so the output is the whole result.
int main() {
    const wordcode::Codec codec;
    const std::vector<std::string> words = {"apple", "Communication", "C++", "..."};
    for (const std::string& word : words) {
        const wordcode::Check check = codec.check(word);
        std::printf("%s %08X fits=%d exact=%d bits=%.1f decoded=<%s> empty=%d\n", word.c_str(),
                    static_cast<unsigned>(check.code), check.fits, check.exact, check.bits,
                    check.decoded.c_str(), check.empty);
    }
    const std::vector<std::uint32_t> codes = codec.encode(words);
    for (const std::string& text : codec.decode(codes)) {
        // The brackets mark where each text starts and ends, so an empty one shows as <>.
        std::printf("<%s>", text.c_str());
    }
    std::printf("\n");
    for (const wordcode::CollisionGroup& group :
         codec.collisions({"selector", "selectors", "apple", "Apple"})) {
        std::printf("%08X %zu lines, %zu keys\n", static_cast<unsigned>(group.code),
                    group.lines.size(), group.keys);
    }
    // A refused text comes back as a result without a model; the error is read only in that case.
    const wordcode::ModelFileResult bad = wordcode::parseModelFile("wordcode-model 2\n", "bad");
    std::printf("%s\n", bad.model ? "parsed" : bad.error.message().c_str());
    const auto model = wordcode::parseModelFile(
        wordcode::modelFileText(wordcode::Model::builtIn(), {}), "built-in");
    constexpr std::uint32_t kApple = wordcode::codeOf("apple");
    // The && keeps a failed parse from being dereferenced. The comparison sets a code from the
    // reread model, worked out at run time, against one the compiler computed.
    std::printf("%s\n", model.model && wordcode::Codec(*model.model).encode("apple") == kApple
                            ? "the built-in model's file codes as the built-in model"
                            : "the model file codes otherwise");
    return 0;
}
