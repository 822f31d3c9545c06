#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wordcode::tools {

std::string writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return "cannot create " + temporary + ": " + std::strerror(errno);
    }
    // A buffered write can still fail when it is flushed, so the flush and
    // the close count as much as the write; the first failure is reported.
    bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    int writeError = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        return "cannot write " + temporary + ": " + std::strerror(writeError);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot rename " + temporary + " to " + path + ": " + reason;
    }
    return {};
}

}  // namespace wordcode::tools
