// A program that codes with a table of your own, trained on your list and
// compiled in beside the installed wordcode library:
//   wordcode train --format cpp --name fruit::kModel --output fruit_model.cpp fruit.txt
#include <wordcode/word_coder.h>

#include <cstdint>
#include <cstdio>

namespace fruit {
extern const wordcode::ContextTable kModel;
}

int main(int argc, char** argv) {
    const char* word = argc > 1 ? argv[1] : "banana";
    const wordcode::WordCoder coder;
    const std::uint32_t code = coder.encodeWalk(word, fruit::kModel).code;
    char text[wordcode::kDecodeCapacity];
    coder.decode(code, text, sizeof text, fruit::kModel);
    const bool fits = coder.compare(word, text) == 0;
    std::printf("%s %08X <%s> %s\n", word, static_cast<unsigned>(code), text,
                fits ? "fits" : "does not fit");
    return fits ? 0 : 1;
}
