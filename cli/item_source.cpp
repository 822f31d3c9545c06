/*
 * Hands a command's items one at a time to a handler, each with the origin that messages name it
 * by. Arguments come straight from memory, while files and standard input are pulled through a
 * LineReader, so a large input is not held whole. Where the caller gives a due callback, it is
 * called before a read that may wait and before a problem is reported, which keeps results and
 * messages in input order. Problems gathers failures across inputs, and one bad line or file does
 * not stop the rest.
 */
#include "item_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "line_reader.h"
#include "output.h"
#include "progress_line.h"
#include "shown_text.h"

#ifdef _WIN32
#include <io.h>
#define WORDCODE_OPEN _open
#define WORDCODE_CLOSE _close
// Binary mode keeps CR and Ctrl-Z as plain bytes; line endings are left to the line reader.
constexpr int kReadFlags = _O_RDONLY | _O_BINARY;
#else
#include <unistd.h>
#define WORDCODE_OPEN ::open
#define WORDCODE_CLOSE ::close
constexpr int kReadFlags = O_RDONLY;
#endif

namespace wordcode::cli {

void message(const std::string& origin, const std::string& what) {
    std::fflush(stdout);  // keep good results ahead of the message on a shared terminal
    clearProgressLine();
    std::fprintf(stderr, "wordcode: %s: %s\n", origin.c_str(), what.c_str());
}

void Problems::report(const std::string& origin, const std::string& what) {
    message(origin, what);
    // Not cleared by later good items, so any() speaks for the whole run.
    any_ = true;
    last_ = what;
}

namespace {

constexpr const char* kStandardInput = "standard input";

// The size of the file open as fd, when it is a regular file; else 0.
std::uint64_t regularFileSize(int fd) {
    struct stat status {};
    // A pipe or terminal has no size to measure progress against, so it gives 0, as a failed fstat
    // does.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

// Returns false on a read error, which it reports. name is how the input
// is named in messages.
bool streamLines(int fd, const std::string& name, const ItemHandler& handle, Problems& problems,
                 const ItemsDue& due = nullptr, ReadProgress* progress = nullptr) {
    LineReader reader(fd);
    if (progress != nullptr) {
        *progress = ReadProgress{0, regularFileSize(fd)};
    }
    std::string_view line;
    const auto answer = [&due] {
        if (due) {
            due();
        }
    };
    for (;;) {
        if (!reader.lineReady()) {
            answer();  // the next read may wait
        }
        const LineReader::Status status = reader.next(line);
        // An input that ends right after a wait brings two calls of due with no item between them,
        // so due must cope with having nothing to answer.
        if (status != LineReader::Status::Line) {
            answer();  // a message or the end follows
        }
        if (progress != nullptr) {
            progress->done = reader.bytesTaken();
        }
        // Called after next() has moved the line number on, and only where an origin is needed; a
        // read error names the input alone.
        const auto origin = [&] { return name + ":" + std::to_string(reader.lineNumber()); };
        switch (status) {
            case LineReader::Status::Line:
                handle(line, origin());
                resultWritten();  // stop reading once results can no longer be written
                break;
            case LineReader::Status::TooLong:
                problems.report(origin(),
                                "longer than " + std::to_string(kMaxLineBytes) + " bytes; skipped");
                break;
            case LineReader::Status::HoldsNul:
                problems.report(origin(), "holds a NUL byte; skipped");
                break;
            case LineReader::Status::End: return true;
            case LineReader::Status::ReadError:
                problems.report(name, std::string("read error: ") + std::strerror(reader.error()));
                return false;
        }
    }
}

}  // namespace

namespace {

// Returns false when the file cannot be opened or read, which is reported.
bool streamFile(const std::string& path, const ItemHandler& handle, Problems& problems,
                const ItemsDue& due, ReadProgress* progress = nullptr) {
    // Standard input is already open and stays open, so it goes past the open and close below. A
    // file really called "-" has to be given as "./-".
    if (path == "-") {
        return streamLines(0, kStandardInput, handle, problems, due, progress);
    }
    const int fd = WORDCODE_OPEN(path.c_str(), kReadFlags);
    if (fd < 0) {
        // Saved first, because due() may write output and so change errno before the message is
        // made.
        const int error = errno;
        if (due) {
            due();  // the results before the message
        }
        problems.report(shownName(path), std::strerror(error));
        return false;
    }
    const bool ok = streamLines(fd, shownName(path), handle, problems, due, progress);
    WORDCODE_CLOSE(fd);
    return ok;
}

}  // namespace

void forEachItem(const ItemSources& sources, const ItemHandler& handle, Problems& problems,
                 const ItemsDue& due) {
    if (sources.arguments.empty() && sources.files.empty()) {
        streamLines(0, kStandardInput, handle, problems, due);
        return;
    }
    for (std::size_t i = 0; i < sources.arguments.size(); ++i) {
        const std::string& argument = sources.arguments[i];
        const std::string origin = "argument " + std::to_string(i + 1);
        // The same limit as for a line: an argument of exactly kMaxLineBytes bytes still passes.
        if (argument.size() > kMaxLineBytes) {
            if (due) {
                due();
            }
            problems.report(origin,
                            "longer than " + std::to_string(kMaxLineBytes) + " bytes; skipped");
            continue;
        }
        handle(argument, origin);
        resultWritten();
    }
    for (const std::string& path : sources.files) {
        // The result can be dropped, since a failure is already recorded in problems and the next
        // file is to be read anyway.
        streamFile(path, handle, problems, due);
    }
}

void noteFileArgument(const ItemSources& sources) {
    if (sources.arguments.size() != 1) {
        return;
    }
    const std::string& argument = sources.arguments.front();
    std::error_code error;
    // The error_code form does not throw, so a word that cannot be looked up as a path simply
    // counts as no file.
    if (!argument.empty() && std::filesystem::is_regular_file(argument, error)) {
        message("argument 1", quotedBytes(argument) +
                                  " names a file but was coded as a word; --from " +
                                  shownName(argument) + " reads the file");
    }
}

bool forEachLineOfFile(const std::string& path, const ItemHandler& handle, Problems& problems,
                       ReadProgress* progress) {
    return streamFile(path, handle, problems, nullptr, progress);
}

}  // namespace wordcode::cli
