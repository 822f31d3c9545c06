// The forms a code is written and read in: 8 hexadecimal digits (the
// default), or, for 4-byte integer columns, the 32 bits as an unsigned or a
// signed decimal number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordcode::cli {

enum class CodeForm {
    Hex,      // "307F48C2"; read as 1 to 8 digits of either case, optional 0x
    Decimal,  // "813648066": 0 to 4294967295
    Signed,   // the same bits as a two's-complement int32: -2147483648 to 2147483647
};

// The longest code text: "-2147483648".
inline constexpr std::size_t kLongestCodeText = 11;

// Writes the code in its form to out (at least kLongestCodeText bytes, no
// NUL) and returns its length.
std::size_t formatCodeIn(CodeForm form, std::uint32_t code, char* out);

// Decimal forms take plain ASCII digits only, a '-' before them only when
// signed: no '+', no spaces, no hexadecimal; leading zeros are decimal, never
// octal. A number out of the form's range is no code.
std::optional<std::uint32_t> parseCodeIn(CodeForm form, std::string_view text);

// What a message says of text that parseCodeIn refuses.
std::string notACodeIn(CodeForm form, std::string_view text);

}  // namespace wordcode::cli
