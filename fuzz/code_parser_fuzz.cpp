// Fuzzes the code parser: it accepts exactly 1 to 8 hexadecimal digits
// after an optional 0x, gives their value, and reads back what it formats.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "hex_code.h"

namespace {

using wordcode::fuzz::require;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    bool valid = !digits.empty() && digits.size() <= 8;
    for (const char c : digits) {
        valid = valid && isHexDigit(c);
    }
    const auto parsed = wordcode::parseCode(text);
    require(parsed.has_value() == valid);
    if (parsed) {
        require(*parsed == std::strtoul(std::string(digits).c_str(), nullptr, 16));
        char formatted[8];
        wordcode::formatCode(*parsed, formatted);
        require(wordcode::parseCode(std::string_view(formatted, 8)) == parsed);
    }
    return 0;
}
