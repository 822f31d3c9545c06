/*
 * Converts 32-bit codes to and from hexadecimal text, four bits a digit with the highest first, so
 * what codeText writes parseCode reads back unchanged.
 */
#include "hex_code.h"

#include "shown_text.h"

namespace wordcode {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::uint32_t> parseCode(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // Leading zeros count towards the 8 digits, which fill 32 bits exactly, so the shift below
    // drops nothing. A bare 0x is empty by now and refused.
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (const char c : text) {
        const int value = digitValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        code = (code << 4) | static_cast<std::uint32_t>(value);
    }
    return code;
}

void formatCode(std::uint32_t code, char* out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The lowest digit comes off first, so filling runs backwards: 0x1F puts F in out[7], 1 in
    // out[6] and zeros before them.
    for (int i = 7; i >= 0; --i) {
        out[i] = kDigits[code & 0xF];
        code >>= 4;
    }
}

std::string notACode(std::string_view text) {
    return quotedBytes(text) +
           " is not a code: expected 1 to 8 hexadecimal digits, with or without 0x";
}

std::string codeText(std::uint32_t code) {
    std::string text(8, '0');
    formatCode(code, text.data());
    return text;
}

}  // namespace wordcode
