// collisions: the codes that two or more distinct keys share, in code order.
#include <cstdio>
#include <memory>
#include <string>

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

// One line a group: the code, then each key as first spelled, tab-separated
// (a tab inside a word shows as "?", so the fields stay apart).
void printText(std::uint32_t code, const std::vector<std::string_view>& spellings) {
    char digits[9] = {};
    formatCode(code, digits);
    std::string line = digits;
    for (const std::string_view spelling : spellings) {
        line += '\t';
        line += shownText(spelling);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void printJson(std::uint32_t code, const std::vector<std::string_view>& spellings) {
    char digits[9] = {};
    formatCode(code, digits);
    std::string line = std::string("{\"code\": \"") + digits + "\", \"words\": [";
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        line += i == 0 ? "" : ", ";
        line += jsonString(spellings[i]);
    }
    line += "]}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int runCollisions(const WordCoder& coder, const ModelChoice& model,
                  const std::vector<std::string>& files, bool json) {
    Problems problems;
    KeyStore store(coder);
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
                              std::to_string(store.keys()) + " distinct");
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
    const CollisionCounts counts =
        store.collisions([&](std::uint32_t code, const std::vector<std::string_view>& spellings,
                             const std::vector<std::size_t>& /*keys*/) {
            (json ? printJson : printText)(code, spellings);
            checkOutput();
        });
    if (problems.any()) {
        return 2;
    }
    return counts.groups > 0 ? 1 : 0;
}

}  // namespace wordcode::cli
