/*
 * Writes a 32-bit code as text and reads it back, in hexadecimal or as an unsigned or signed
 * decimal number. Hexadecimal goes straight to formatCode and parseCode, while both decimal forms
 * share decimalValue for reading and one snprintf for writing. Ranges and signs are worked out in
 * 64 bits, because 2^32 itself does not fit in the code's own type. When parseCodeIn returns
 * nothing, notACodeIn called with the same form and text gives the message.
 */
#include "code_form.h"

#include <cstdio>

#include "hex_code.h"
#include "shown_text.h"

namespace wordcode::cli {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 31;
constexpr std::uint64_t kCodes = std::uint64_t{1} << 32;

// The digits' value, or nothing when one is not a digit or the value
// passes limit (the digits are read only as far as needed to know).
std::optional<std::uint64_t> decimalValue(std::string_view digits, std::uint64_t limit) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value is within limit before it is multiplied and cannot
        // overflow, however long the text: 4294967296 is refused at its last digit.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

std::size_t formatCodeIn(CodeForm form, std::uint32_t code, char* out) {
    switch (form) {
        case CodeForm::Hex: formatCode(code, out); return 8;
        case CodeForm::Decimal: break;
        case CodeForm::Signed:
            if (code >= kSignBit) {
                out[0] = '-';
                // The magnitude follows the sign: FFFFFFFF gives 2^32 - 4294967295 = 1, hence
                // "-1".
                return 1 + formatCodeIn(CodeForm::Decimal,
                                        static_cast<std::uint32_t>(kCodes - code), out + 1);
            }
            break;
    }
    // The 2^31 of -2147483648 is written as the unsigned number it is.
    char digits[kLongestCodeText + 1];
    // snprintf adds a NUL, which out need not have room for, so the digits are copied over without
    // it.
    const int length =
        std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(code));
    for (int i = 0; i < length; ++i) {
        out[i] = digits[i];
    }
    return static_cast<std::size_t>(length);
}

std::optional<std::uint32_t> parseCodeIn(CodeForm form, std::string_view text) {
    switch (form) {
        case CodeForm::Hex: return parseCode(text);
        case CodeForm::Decimal: {
            const auto value = decimalValue(text, kCodes - 1);
            return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value))
                         : std::nullopt;
        }
        case CodeForm::Signed: {
            const bool negative = !text.empty() && text[0] == '-';
            // The negative side reaches one further: "-2147483648" is read, "2147483648" is not. A
            // lone "-" leaves no digits and is refused.
            const auto value =
                decimalValue(negative ? text.substr(1) : text, negative ? kSignBit : kSignBit - 1);
            if (!value) {
                return std::nullopt;
            }
            // Two's complement: -n is 2^32 - n, and -0 is 0.
            return static_cast<std::uint32_t>(negative ? (kCodes - *value) % kCodes : *value);
        }
    }
    return std::nullopt;
}

std::string notACodeIn(CodeForm form, std::string_view text) {
    switch (form) {
        case CodeForm::Hex: return notACode(text);
        case CodeForm::Decimal:
            return quotedBytes(text) +
                   " is not a code: expected a decimal number from 0 to 4294967295";
        case CodeForm::Signed: break;
    }
    return quotedBytes(text) +
           " is not a code: expected a decimal number from -2147483648 to 2147483647";
}

}  // namespace wordcode::cli
