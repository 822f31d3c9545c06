#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace wordcode::tools {

namespace {

// The temporary file to remove if a signal ends the program: a plain array,
// since a signal handler may only call unlink and read static data.
char pendingTemporary[4096];

extern "C" void removePendingAndStop(int signal) {
    if (pendingTemporary[0] != '\0') {
#ifdef _WIN32
        _unlink(pendingTemporary);
#else
        unlink(pendingTemporary);
#endif
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchForSignals(const std::string& temporary) {
    if (temporary.size() >= sizeof pendingTemporary) {
        return;  // too long to hold: a signal would leave it, nothing worse
    }
    std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
    // Every signal whose default action ends the program, as far as the
    // platform has them.
    for (const int signal : {SIGINT, SIGTERM
#ifndef _WIN32
                             ,
                             SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2
#endif
         }) {
        std::signal(signal, removePendingAndStop);
    }
}

void stopWatching() {
    pendingTemporary[0] = '\0';
}

std::string reason(int error) {
    return std::strerror(error);
}

bool writeAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
#ifdef _WIN32
        const int wrote =
            _write(descriptor, text.data() + done, static_cast<unsigned>(text.size() - done));
#else
        const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
#endif
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

int syncDescriptor(int descriptor) {
#ifdef _WIN32
    return _commit(descriptor);
#else
    return fsync(descriptor);
#endif
}

int closeDescriptor(int descriptor) {
#ifdef _WIN32
    return _close(descriptor);
#else
    return close(descriptor);
#endif
}

#ifndef _WIN32
// The directory part of a path, with its slash, or "" for the current one.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Why the symbolic link at link, in directory, is not followed, or "" when
// it may be: the rule of the kernel's fs.protected_symlinks, kept whatever
// the machine sets, since a link that another user planted in a sticky
// world-writable directory (/tmp) would otherwise steer the write to any
// file the writer may replace. Such a link is followed only when it
// belongs to the directory's owner or to the user who writes.
std::string linkProblem(const std::string& directory, const std::string& link,
                        const struct stat& linkStatus) {
    struct stat status {};
    if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0) {
        return {};  // a directory that cannot be read cannot be written either
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    if (!shared || linkStatus.st_uid == status.st_uid || linkStatus.st_uid == geteuid()) {
        return {};
    }
    return "not following the symbolic link " + link +
           ": it is in a sticky world-writable directory and belongs neither to that "
           "directory's owner nor to this user";
}

// The components of path, without empty ones and ".", in reverse order (the
// next one last).
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::reverse(parts.begin(), parts.end());
    return parts;
}

// The directory above directory ("" is the current one; each ends in '/').
std::string parentOf(const std::string& directory) {
    if (directory == "/") {
        return directory;
    }
    const bool up =
        directory.empty() ||
        (directory.size() >= 3 && directory.compare(directory.size() - 3, 3, "../") == 0 &&
         (directory.size() == 3 || directory[directory.size() - 4] == '/'));
    if (up) {
        return directory + "../";  // above the current directory, or further above
    }
    const std::size_t slash = directory.find_last_of('/', directory.size() - 2);
    return slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
}

// The path to write, with every symbolic link on it followed as the kernel
// would follow it, but each checked by linkProblem first, the links in the
// directories above as much as the last: a path whose last part need not
// exist yet (a dangling link's target is created, as a shell's ">" would).
// Empty, with error set (and problem, for a link not followed), when it
// cannot be written.
std::string resolvedTarget(const std::string& path, int& error, std::string& problem) {
    if (path.empty()) {
        error = ENOENT;
        return {};
    }
    constexpr int kMaxLinks = 40;  // as the kernel allows when it resolves a path
    int links = 0;
    std::string done = path.front() == '/' ? "/" : "";  // resolved, without links; ends in '/'
    std::vector<std::string> pending = componentsOf(path);
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            done = parentOf(done);
            continue;
        }
        std::string candidate = done + part;
        struct stat status {};
        if (lstat(candidate.c_str(), &status) != 0) {
            if (errno == ENOENT && pending.empty()) {
                return candidate + (path.back() == '/' ? "/" : "");  // made by the write
            }
            error = errno;
            return {};
        }
        if (!S_ISLNK(status.st_mode)) {
            if (pending.empty()) {
                return candidate + (path.back() == '/' ? "/" : "");
            }
            done = candidate + "/";
            continue;
        }
        problem = linkProblem(done, candidate, status);
        if (!problem.empty()) {
            error = EACCES;  // what the kernel answers when it refuses such a link
            return {};
        }
        if (++links > kMaxLinks) {
            error = ELOOP;
            return {};
        }
        std::string target(4096, '\0');
        const ssize_t length = readlink(candidate.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        std::vector<std::string> parts = componentsOf(target);
        struct stat ending {};
        struct stat first {};
        if (target.front() != '/' && !parts.empty() && stat(candidate.c_str(), &ending) == 0 &&
            lstat((done + parts.back()).c_str(), &first) != 0) {
            // A link that the kernel follows where its text names no path
            // (/proc/self/fd/1 to "pipe:[...]", as /dev/stdout is): taken as
            // the file it ends at, once its own place has been checked.
            if (pending.empty()) {
                return candidate;
            }
            done = candidate + "/";
            continue;
        }
        if (target.front() == '/') {
            done.assign(1, '/');  // not = "/", which GCC 12 warns of wrongly (-Wrestrict)
        }
        pending.insert(pending.end(), parts.begin(), parts.end());
    }
    return done.empty() ? std::string(".") : done;
}

// Why a regular file cannot be replaced by a rename, or "" when it can as
// far as can be told before trying: in a sticky directory (/tmp) only the
// file's owner, the directory's owner or root may replace it.
std::string replaceProblem(const std::string& target, const struct stat& existing) {
    const std::string directory = directoryOf(target);
    struct stat status {};
    if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0) {
        return {};  // the temporary file's creation names the fault
    }
    const uid_t user = geteuid();
    if ((status.st_mode & S_ISVTX) != 0 && user != 0 && user != existing.st_uid &&
        user != status.st_uid) {
        return "another user's file in a sticky directory, which only its owner may replace";
    }
    return {};
}

// Keeps a new descriptor off 0, 1 and 2: when the program was started with
// one of those closed, the file would otherwise receive what is written to
// standard output or standard error.
int aboveStandardStreams(int descriptor) {
    if (descriptor < 0 || descriptor > 2) {
        return descriptor;
    }
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(descriptor);
    errno = error;
    return moved;
}
#endif

}  // namespace

std::string AtomicOutput::failure(int error) {
    error_ = error;
    return reason(error);
}

AtomicOutput::~AtomicOutput() {
    discard();
}

void AtomicOutput::discard() {
    if (descriptor_ >= 0) {
        closeDescriptor(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
        stopWatching();
    }
}

#ifdef _WIN32

std::string AtomicOutput::open(const std::string& path) {
    target_ = path;
    temporary_ = path + ".tmp";
    descriptor_ = _open(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
    if (descriptor_ < 0) {
        temporary_.clear();
        return failure(errno);
    }
    watchForSignals(temporary_);
    return {};
}

#else

std::string AtomicOutput::open(const std::string& path) {
    // Through a symbolic link the file it names is replaced, not the link.
    std::string problem;
    int error = 0;
    target_ = resolvedTarget(path, error, problem);
    if (target_.empty()) {
        error_ = error;
        return problem.empty() ? reason(error) : problem;
    }
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        direct_ = true;
        descriptor_ = aboveStandardStreams(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        return descriptor_ < 0 ? failure(errno) : std::string();
    }
    if (exists) {
        problem = replaceProblem(target_, existing);
        if (!problem.empty()) {
            error_ = EPERM;  // what the rename would answer
            return problem;
        }
    }
    // Made as any new file is, so that its mode is what the umask gives
    // (read without setting it, which other threads may rely on); a name
    // of its own, never an existing file (O_EXCL, which follows no link).
    std::random_device random;
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string name = directoryOf(target_) + ".wordcode-" + suffix;
        descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            temporary_ = std::move(name);
        } else if (errno != EEXIST || attempt == 100) {
            return failure(errno);
        }
    }
    descriptor_ = aboveStandardStreams(descriptor_);
    if (descriptor_ < 0) {
        std::string why = failure(errno);
        discard();
        return why;
    }
    watchForSignals(temporary_);
    // The new file keeps the old one's mode.
    if (exists && fchmod(descriptor_, existing.st_mode & 07777) != 0) {
        std::string why = failure(errno);
        discard();
        return why;
    }
    return {};
}

#endif

std::string AtomicOutput::commit(const std::string& text) {
    if (descriptor_ < 0) {
        error_ = EBADF;
        return "not open";
    }
    const bool written = writeAll(descriptor_, text);
    int error = written ? 0 : errno;
    // On disk before it takes the old file's place, so that a crash leaves
    // the old file or the new one, not an empty one.
    if (error == 0 && !direct_ && syncDescriptor(descriptor_) != 0) {
        error = errno;
    }
    // A write can still fail when the file is closed (a full disk over NFS).
    if (closeDescriptor(descriptor_) != 0 && error == 0) {
        error = errno;
    }
    descriptor_ = -1;
    if (error != 0) {
        discard();
        return failure(error);
    }
    if (direct_) {
        return {};
    }
#ifdef _WIN32
    std::remove(target_.c_str());  // rename never replaces a file here
#endif
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        std::string why = failure(errno);
        discard();
        return why;
    }
    temporary_.clear();
    stopWatching();
    return {};
}

std::string writeFileAtomically(const std::string& path, const std::string& text,
                                int* errorNumber) {
    AtomicOutput output;
    std::string error = output.open(path);
    if (error.empty()) {
        error = output.commit(text);
    }
    if (errorNumber != nullptr) {
        *errorNumber = output.errorNumber();
    }
    return error;
}

}  // namespace wordcode::tools
