// Words that do not come back exactly from their codes do not compile as
// exact codes. Built as it is, this file compiles (the words in it are
// exact); each REFUSE_* macro adds one refused word, and the build test
// expects the compiler to name the refusal.
#include <wordcode/wordcode.hpp>

using namespace wordcode::literals;

static_assert("jump"_wc == wordcode::codeOf("jump"));
static_assert(wordcode::exactCode(wordcode::kContextModel, "jump") == "jump"_wc);

#if defined(REFUSE_COMMUNICATION)
constexpr std::uint32_t kRefused = "communication"_wc;  // longer than 32 bits hold
#elif defined(REFUSE_C_PLUS_PLUS)
constexpr std::uint32_t kRefused = "C++"_wc;  // comes back as "c"
#elif defined(REFUSE_WITH_A_TABLE)
constexpr std::uint32_t kRefused = wordcode::exactCode(wordcode::kContextModel, "Jump?");
#elif defined(REFUSE_WITHOUT_A_TABLE)
constexpr std::uint32_t kRefused = wordcode::exactCode("jump ");
#endif

int main() {
    return 0;
}
