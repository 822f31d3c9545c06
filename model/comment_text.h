// Text for a comment line of a model file or of C++ source: valid UTF-8
// that stays on its line.
#pragma once

#include <string>
#include <string_view>

namespace wordcode {

// UTF-8 characters as they are; a control character (C0, DEL, C1), a
// byte that is not part of a valid UTF-8 character, and (for C++, where it
// would carry the comment onto the next line) a backslash become '?'.
std::string commentText(std::string_view bytes);

}  // namespace wordcode
