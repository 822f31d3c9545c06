// The columns text takes on a terminal, for lining up columns of words and
// for cutting a line to the terminal's width.
#pragma once

#include <cstddef>
#include <string_view>

namespace wordcode {

// 2 for a wide (East Asian) character, 0 for a combining mark, 1 for any
// other character or stray byte.
std::size_t displayColumns(std::string_view text);

// The longest start of text that takes at most columns columns, never cut
// inside a UTF-8 character.
std::string_view cutToColumns(std::string_view text, std::size_t columns);

}  // namespace wordcode
