// Fuzzes the line reader: what it returns is exactly the input split at its
// newlines, one CR dropped before each, NUL-holding and over-long lines
// flagged instead of returned, a leading byte-order mark skipped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "line_reader.h"

namespace {

using wordcode::cli::LineReader;
using wordcode::fuzz::require;

std::vector<std::pair<LineReader::Status, std::string>> expectedLines(const std::string& input) {
    std::vector<std::pair<LineReader::Status, std::string>> lines;
    // A byte-order mark at the very start is no part of the first line.
    std::size_t start = input.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        const bool complete = end != std::string::npos;
        end = complete ? end : input.size();
        std::string line = input.substr(start, end - start);
        if (complete && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > wordcode::cli::kMaxLineBytes) {
            lines.emplace_back(LineReader::Status::TooLong, "");
        } else if (line.find('\0') != std::string::npos) {
            lines.emplace_back(LineReader::Status::HoldsNul, "");
        } else {
            lines.emplace_back(LineReader::Status::Line, line);
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Long lines matter: stretch the input by repeating bytes the fuzzer marks.
    std::string input;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size) {
            input.append(static_cast<std::size_t>(data[i + 1]) * 64, 'x');
            ++i;
        } else {
            input += static_cast<char>(data[i]);
        }
    }
    const int fd = memfd_create("line_reader_fuzz", 0);
    require(fd >= 0);
    require(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    require(lseek(fd, 0, SEEK_SET) == 0);

    LineReader reader(fd);
    std::vector<std::pair<LineReader::Status, std::string>> lines;
    std::string_view line;
    for (LineReader::Status status; (status = reader.next(line)) != LineReader::Status::End;) {
        require(status != LineReader::Status::ReadError);
        lines.emplace_back(status, status == LineReader::Status::Line ? std::string(line) : "");
        require(reader.lineNumber() == lines.size());
    }
    close(fd);
    require(lines == expectedLines(input));
    return 0;
}
