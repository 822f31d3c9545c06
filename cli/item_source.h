// The items a command works on: its arguments, or the lines of standard
// input (or of files), streamed; bad lines reported and skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wordcode::cli {

// Where an item came from, for messages, the same in every command:
// "argument 2", "standard input:7", "words.txt:7".
using ItemHandler = std::function<void(std::string_view item, const std::string& origin)>;

// Writes "wordcode: ORIGIN: WHAT" on standard error, after the results
// written so far and clear of any progress line.
void message(const std::string& origin, const std::string& what);

// Reports a problem with one input as message does, and remembers that the
// run failed.
class Problems {
public:
    void report(const std::string& origin, const std::string& what);
    bool any() const { return any_; }
    // What the last report said, without its origin.
    const std::string& last() const { return last_; }

private:
    bool any_ = false;
    std::string last_;
};

// Called when the items handed over so far must be answered: before a read
// that may wait for input that has not come, and before a message about an
// input, which must follow the results of the items before it.
using ItemsDue = std::function<void()>;

// A command's items: its arguments, then the lines of each --from file in
// order ("-" for standard input); standard input when there are neither.
struct ItemSources {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
};

// Calls handle for each item of sources. Lines holding a NUL byte and items
// longer than the limit are reported and skipped; a byte-order mark at the
// start of an input is skipped; a file that cannot be opened or read is
// reported by name and the items go on. Throws OutputError as soon as a
// result could not be written. due, when given, is called as ItemsDue says.
void forEachItem(const ItemSources& sources, const ItemHandler& handle, Problems& problems,
                 const ItemsDue& due = nullptr);

// When the only argument names an existing regular file, says on standard
// error that it was coded as a word and that --from reads the file.
void noteFileArgument(const ItemSources& sources);

// How far the reading of a file has come, for a progress line: the bytes
// up to the end of the line being handled, of the file's size.
struct ReadProgress {
    std::uint64_t done = 0;
    std::uint64_t size = 0;  // 0 where no size is known: not a regular file
};

// Calls handle for each line of the file at path ("-" for standard input),
// as forEachItem does for standard input; a file that cannot be opened or
// read is reported. Returns false then. progress, when given, is kept up
// to date before each call of handle.
bool forEachLineOfFile(const std::string& path, const ItemHandler& handle, Problems& problems,
                       ReadProgress* progress = nullptr);

}  // namespace wordcode::cli
