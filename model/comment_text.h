// Text for a comment line of a model file or of C++ source: valid UTF-8
// that stays on its line.
#pragma once

#include <string>
#include <string_view>

namespace wordcode {

// UTF-8 characters as they are; a control character (C0, DEL, C1), a
// bidirectional control (which could make the line read otherwise than it
// is), a byte that is not part of a valid UTF-8 character, and a backslash
// at the end (which would carry a C++ comment onto the next line) become '?'.
std::string commentText(std::string_view bytes);

}  // namespace wordcode
