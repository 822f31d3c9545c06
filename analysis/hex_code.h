// Codes as text, the same in every front end: 8 upper-case hexadecimal digits out; 1 to 8 digits of
// either case, with or without a 0x prefix, in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordcode {

std::optional<std::uint32_t> parseCode(std::string_view text);

// What a message says of text that parseCode refuses.
std::string notACode(std::string_view text);

// Writes the 8 digits to out[0] to out[7], with no NUL.
void formatCode(std::uint32_t code, char* out);

// The 8 digits as a string.
std::string codeText(std::uint32_t code);

}  // namespace wordcode
