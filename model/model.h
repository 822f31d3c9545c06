// Context models as values: the built-in table or one loaded from a model
// file, each checked before anyone codes with it. Loading allocates; the
// coder never does, and codes with any Model's table:
//   coder.encodeWalk(word, model.table()), coder.decode(code, out, capacity, model.table()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "word_coder.h"

namespace wordcode {

class Model {
public:
    // The table compiled into the library, kContextModel.
    static const Model& builtIn();

    // A copy of table, when it holds every invariant and the fixed parts of
    // the built-in table (row 0, the order of every row, the space's
    // weights); otherwise nothing, and fault (when given) says what is wrong:
    // "row 3 ('$'), entry 12: invariant 4 (weight bounds): ...".
    static std::optional<Model> fromTable(const ContextTable& table,
                                          std::vector<std::string> trainedOn,
                                          std::string* fault = nullptr);

    const ContextTable& table() const { return table_; }
    std::uint32_t fingerprint() const { return modelFingerprint(table_); }
    // The names of the word lists it was trained on, as its file says.
    const std::vector<std::string>& trainedOn() const { return trainedOn_; }

private:
    Model() = default;

    ContextTable table_{};
    std::vector<std::string> trainedOn_;
};

// A fingerprint as it is shown and stored: 8 upper-case hex digits.
std::string fingerprintText(std::uint32_t fingerprint);

// What is wrong with a model file, and where.
struct ModelFileError {
    std::string source;  // the file's name, or the name given for a text
    unsigned line = 0;   // 1-based; 0 when the fault is the whole file's
    std::string reason;

    // "SOURCE:LINE: REASON", or "SOURCE: REASON" without a line.
    std::string message() const;
};

struct ModelFileResult {
    std::optional<Model> model;  // set exactly when the file is sound
    ModelFileError error;        // meaningful only without a model
};

// A model file is about 15 KB; far more is not a model file, and reading it
// whole must not take memory without bound: a longer text is refused.
inline constexpr std::size_t kMaxModelFileBytes = std::size_t{1} << 20;

// The model file format, version 1 (UTF-8 text, LF or CRLF):
//   lines starting with '#' are comments, "# trained on: NAME" names a list;
//   blank lines are ignored;
//   the first other line is "wordcode-model 1";
//   then 42 lines, rows 0 to 41, each the row's 42 entries in order,
//   separated by one space, each entry SYMBOL:WEIGHT with '_' for the space.
ModelFileResult parseModelFile(std::string_view text, const std::string& source);
ModelFileResult loadModelFile(const std::string& path);

// The model in that format: the comment lines (each written after "# "),
// its "# trained on:" lines and its fingerprint, then the header and the rows.
std::string modelFileText(const Model& model, const std::vector<std::string>& comments);

}  // namespace wordcode
