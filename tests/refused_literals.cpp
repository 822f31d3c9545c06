// Words that do not come back exactly from their codes, and words with a
// NUL byte inside them, do not compile as exact codes. Built as it is, this
// file compiles, as C++17 and as C++20 (the words in it are exact); each
// REFUSE_* macro adds one refused word, and the build test expects the
// compiler to name the refusal.
#include <wordcode/wordcode.hpp>

#include <cstdint>
#include <string_view>

static_assert(WORDCODE_EXACT_CODE("jump") == wordcode::codeOf("jump"));
// NUL bytes that only end a word, as in a buffer longer than its text, are
// no part of it.
constexpr char kPadded[8] = "jump";
static_assert(WORDCODE_EXACT_CODE(kPadded) == wordcode::codeOf("jump"));
static_assert(WORDCODE_EXACT_CODE(std::string_view("jump\0", 5)) == wordcode::codeOf("jump"));

// The macro as a case label, under either standard.
constexpr int fruitNumber(std::uint32_t code) {
    switch (code) {
        case WORDCODE_EXACT_CODE("apple"): return 1;
        case WORDCODE_EXACT_CODE("pear"): return 2;
        default: return 0;
    }
}
static_assert(fruitNumber(wordcode::codeOf("apple")) == 1);
static_assert(fruitNumber(wordcode::codeOf("pear")) == 2);
static_assert(fruitNumber(wordcode::codeOf("plum")) == 0);

#if __cplusplus >= 202002L
using namespace wordcode::literals;

static_assert("jump"_wc == wordcode::codeOf("jump"));
static_assert(wordcode::exactCode(wordcode::kContextModel, "jump") == "jump"_wc);
static_assert(WORDCODE_EXACT_CODE("jump") == "jump"_wc);
static_assert(wordcode::exactCode(kPadded) == "jump"_wc);
#endif

#if defined(REFUSE_COMMUNICATION)
constexpr std::uint32_t kRefused = "communication"_wc;  // longer than 32 bits hold
#elif defined(REFUSE_C_PLUS_PLUS)
constexpr std::uint32_t kRefused = "C++"_wc;  // comes back as "c"
#elif defined(REFUSE_WITH_A_TABLE)
constexpr std::uint32_t kRefused = wordcode::exactCode(wordcode::kContextModel, "Jump?");
#elif defined(REFUSE_WITHOUT_A_TABLE)
constexpr std::uint32_t kRefused = wordcode::exactCode("jump ");
#elif defined(REFUSE_MACRO_COMMUNICATION)
constexpr std::uint32_t kRefused = WORDCODE_EXACT_CODE("communication");
#elif defined(REFUSE_MACRO_C_PLUS_PLUS)
constexpr std::uint32_t kRefused = WORDCODE_EXACT_CODE("C++");
#elif defined(REFUSE_NUL_IN_A_LITERAL)
constexpr std::uint32_t kRefused = "ab\0C++"_wc;  // the code of "ab" else
#elif defined(REFUSE_NUL_IN_EXACT_CODE)
constexpr std::uint32_t kRefused = wordcode::exactCode("ab\0cd");
#elif defined(REFUSE_MACRO_NUL_IN_A_VIEW)
constexpr std::uint32_t kRefused = WORDCODE_EXACT_CODE(std::string_view("ab\0C++", 6));
#elif defined(REFUSE_MACRO_NUL_IN_A_LITERAL)
constexpr std::uint32_t kRefused = WORDCODE_EXACT_CODE("ab\0cd");
#elif defined(REFUSE_MACRO_IN_A_CASE)
int refusedCase(std::uint32_t code) {
    switch (code) {
        case WORDCODE_EXACT_CODE("jump "): return 1;
        default: return 0;
    }
}
#endif

int main() {
    return 0;
}
