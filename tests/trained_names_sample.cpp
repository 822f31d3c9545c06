// Tables that wordcode train wrote under names in namespaces of their own,
// one of them named wordcode, in a program that includes the whole C++ API:
// as headers (TABLES_FROM_HEADERS), whose codes the compiler computes too,
// or as C++ source linked in. Both are trained on the same list, so they
// are the same table; for each the program prints a word's code and
// whether the word comes back.
#include <wordcode/wordcode.hpp>

#include <cstdint>
#include <cstdio>
#include <utility>

#ifdef TABLES_FROM_HEADERS
#include "shop_fruit.hpp"
#include "x_wordcode_y.hpp"

constexpr std::uint32_t kCompiledCode = wordcode::codeOf(shop::fruit, "banana");
static_assert(kCompiledCode == wordcode::codeOf(x::wordcode::y, "banana"));
#else
namespace shop {
extern const wordcode::ContextTable fruit;
}
namespace x::wordcode {
extern const ::wordcode::ContextTable y;
}
#endif

int main() {
    const char* const word = "banana";
    const std::pair<const char*, const wordcode::ContextTable*> tables[] = {
        {"shop::fruit", &shop::fruit}, {"x::wordcode::y", &x::wordcode::y}};
    bool allFit = true;
    for (const auto& [name, table] : tables) {
        const auto model = wordcode::Model::fromTable(*table, {});
        if (!model) {
            std::printf("%s fails the model check\n", name);
            return 1;
        }
        const wordcode::Codec codec(*model);
        const std::uint32_t code = codec.encode(word);
#ifdef TABLES_FROM_HEADERS
        if (code != kCompiledCode) {
            std::printf("%s codes %s as %08X, the compiler as %08X\n", name, word,
                        static_cast<unsigned>(code), static_cast<unsigned>(kCompiledCode));
            return 1;
        }
#endif
        const bool fits = codec.fits(word);
        allFit = allFit && fits;
        std::printf("%s %s %08X <%s> %s\n", name, word, static_cast<unsigned>(code),
                    codec.decode(code).c_str(), fits ? "fits" : "does not fit");
    }
    return allFit ? 0 : 1;
}
