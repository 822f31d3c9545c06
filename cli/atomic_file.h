// Replacing a file so that readers see the old bytes or the new, never half.
#pragma once

#include <string>

namespace wordcode::tools {

// An output file that is written in full or not at all: how every program
// of the project writes a file (wordcode's --output, the Python module's
// Model.save, the generators). open() makes a temporary file of a unique
// name beside the target (the target of a symbolic link), created
// exclusively so that no other file can be overwritten through it;
// commit() writes the text, syncs it and renames it into place, with the
// mode the replaced file had. A target that is not a regular file (a
// device, a FIFO, /dev/stdout) cannot be replaced and is written directly.
// A symbolic link is followed only where the kernel's fs.protected_symlinks
// would follow it, whatever the machine sets: not one in a sticky
// world-writable directory (/tmp) that belongs neither to the directory's
// owner nor to the user who writes, which another user may have planted
// there to steer the write; open() refuses it, naming it, and changes
// nothing. open() also refuses a target that the rename could not replace
// (another user's file in a sticky directory). A temporary file that was
// not committed is removed, also when the program is stopped by SIGINT,
// SIGTERM or SIGHUP.
class AtomicOutput {
public:
    AtomicOutput() = default;
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The reason it cannot be written, empty on success; early, so that a
    // long run learns before it starts that its output cannot be made.
    std::string open(const std::string& path);
    // The reason the text could not be written or put in place, empty on
    // success. Once only, after a successful open().
    std::string commit(const std::string& text);
    // The errno value that the last failure stands for (EACCES for a link
    // not followed), 0 when nothing failed.
    int errorNumber() const noexcept { return error_; }

private:
    void discard();
    std::string failure(int error);

    std::string target_;     // where the text ends up
    std::string temporary_;  // empty when writing the target directly
    int descriptor_ = -1;
    bool direct_ = false;
    int error_ = 0;
};

// open() and commit() in one; errorNumber, when given, receives
// errorNumber().
std::string writeFileAtomically(const std::string& path, const std::string& text,
                                int* errorNumber = nullptr);

}  // namespace wordcode::tools
