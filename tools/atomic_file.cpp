#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Follows symbolic links to the path they end at, which need not exist
// yet (a dangling link's target is created, as a shell's ">" would).
// Empty, with errno set, for a loop or an unreadable link.
std::string linkTarget(std::string path) {
    constexpr int kMaxLinks = 40;  // as the kernel allows when it resolves a path
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string target(4096, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
            errno = length < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/') {
            target.insert(0, directoryOf(path));  // relative to the link's directory
        }
        path = target;
    }
    errno = ELOOP;
    return {};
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
        const int error = errno;
        temporary_.clear();
        return reason(error);
    }
    watchForSignals(temporary_);
    return {};
}

#else

std::string AtomicOutput::open(const std::string& path) {
    // Through a symbolic link the file it names is replaced, not the link.
    target_ = linkTarget(path);
    if (target_.empty()) {
        return reason(errno);
    }
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        direct_ = true;
        descriptor_ = aboveStandardStreams(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        return descriptor_ < 0 ? reason(errno) : std::string();
    }
    if (exists) {
        std::string problem = replaceProblem(target_, existing);
        if (!problem.empty()) {
            return problem;
        }
    }
    std::string name = directoryOf(target_) + ".wordcode-XXXXXX";
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0) {
        return reason(errno);
    }
    temporary_ = name;
    descriptor_ = aboveStandardStreams(descriptor_);
    if (descriptor_ < 0) {
        std::string why = reason(errno);
        discard();
        return why;
    }
    watchForSignals(temporary_);
    // The new file keeps the old one's mode, or gets what a new file would.
    mode_t mode = 0666;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    if (fchmod(descriptor_, mode) != 0) {
        std::string why = reason(errno);
        discard();
        return why;
    }
    return {};
}

#endif

std::string AtomicOutput::commit(const std::string& text) {
    if (descriptor_ < 0) {
        return "not open";
    }
    const bool written = writeAll(descriptor_, text);
    int error = written ? 0 : errno;
    // A write can still fail when the file is closed (a full disk over NFS).
    if (closeDescriptor(descriptor_) != 0 && error == 0) {
        error = errno;
    }
    descriptor_ = -1;
    if (error != 0) {
        discard();
        return reason(error);
    }
    if (direct_) {
        return {};
    }
#ifdef _WIN32
    std::remove(target_.c_str());  // rename never replaces a file here
#endif
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        std::string why = reason(errno);
        discard();
        return why;
    }
    temporary_.clear();
    stopWatching();
    return {};
}

std::string writeFileAtomically(const std::string& path, const std::string& text) {
    AtomicOutput output;
    std::string error = output.open(path);
    if (error.empty()) {
        error = output.commit(text);
    }
    return error;
}

}  // namespace wordcode::tools
