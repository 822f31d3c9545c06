// collisions: the codes that two or more distinct lines (or lines ignoring
// case, or keys) share, in code order.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "commands.h"
#include "fast_coder.h"
#include "hex_code.h"
#include "item_source.h"
#include "key_store.h"
#include "output.h"
#include "progress_line.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {

namespace {

constexpr std::size_t kWordsPerProgressCheck = 4096;

// A group's line, written out whenever it holds more than a bound, so that
// a group of millions of lines takes no memory of its own.
class GroupLine {
public:
    GroupLine& operator<<(std::string_view text) {
        held_ += text;
        if (held_.size() >= kHeldBytes) {
            writeHeld();
        }
        return *this;
    }
    void end() {
        held_ += '\n';
        writeHeld();
    }

private:
    static constexpr std::size_t kHeldBytes = std::size_t{64} * 1024;

    void writeHeld() {
        std::fwrite(held_.data(), 1, held_.size(), stdout);
        held_.clear();
    }

    std::string held_;
};

// One line a group: the code, then each item as first spelled, tab-separated
// (a tab inside a word shows as "?", so the fields stay apart).
void printText(const SharedCode& group, Sameness /*sameness*/) {
    char digits[9] = {};
    formatCode(group.code, digits);
    GroupLine line;
    line << digits;
    for (const std::string_view spelling : group.spellings) {
        line << "\t" << shownText(spelling);
    }
    line.end();
}

// By key, the keys' first spellings as "words"; by line, the lines and
// how many keys they have (1: they differ only by what folding drops).
void printJson(const SharedCode& group, Sameness sameness) {
    char digits[9] = {};
    formatCode(group.code, digits);
    const bool byKey = sameness == Sameness::key;
    GroupLine line;
    line << "{\"code\": \"" << digits << (byKey ? "\", \"words\": [" : "\", \"lines\": [");
    for (std::size_t i = 0; i < group.spellings.size(); ++i) {
        line << (i == 0 ? "" : ", ") << jsonString(group.spellings[i]);
    }
    if (byKey) {
        line << "]}";
    } else {
        line << "], \"keys\": " << std::to_string(group.keys) << "}";
    }
    line.end();
}

}  // namespace

int runCollisions(const WordCoder& coder, const ModelChoice& model,
                  const std::vector<std::string>& files, const CollisionOptions& options) {
    Problems problems;
    KeyStore store(coder, options.sameness);
    const auto encoder = std::make_unique<FastEncoder>(coder, model.model.table());
    std::size_t words = 0;
    std::string text;
    bool read = false;
    {
        ProgressLine progress;
        const ItemHandler add = [&](std::string_view word, const std::string&) {
            if (word.empty()) {
                return;  // a blank line in a list is not a word
            }
            text.assign(word);
            store.add(word, keyOf(coder, word), encoder->encode(text.c_str()));
            if (++words % kWordsPerProgressCheck == 0 && progress.due()) {
                progress.show("wordcode: " + std::to_string(words) + " words read, " +
                              std::to_string(store.items()) + " distinct");
            }
        };
        if (files.empty()) {
            read = forEachLineOfFile("-", add, problems);
        }
        for (const std::string& file : files) {
            read = forEachLineOfFile(file, add, problems) || read;
        }
    }
    if (!read) {
        return 2;  // nothing was read: no groups to show
    }
    const CollisionCounts counts = store.collisions([&](const SharedCode& group) {
        (options.json ? printJson : printText)(group, options.sameness);
        checkOutput();
    });
    if (problems.any()) {
        return 2;
    }
    return counts.groups > 0 ? 1 : 0;
}

}  // namespace wordcode::cli
