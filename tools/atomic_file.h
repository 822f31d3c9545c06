// Replacing a file so that readers see the old bytes or the new, never half.
#pragma once

#include <string>

namespace wordcode::tools {

// Writes text to path through a temporary file in the same directory and a
// rename, so that a failed run never leaves a half-written file. Returns
// an error message, empty on success.
std::string writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace wordcode::tools
