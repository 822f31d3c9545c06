// encode and decode: one result line per item, nothing for a bad one.
// Items wait in a block and are coded by one batch call, in order, when the
// block is full or when they are due: before a read that may wait for
// input, before a message, at the end; one at a time when line-buffered.
#include <cstdio>
#include <cstring>

#include "batch_coder.h"
#include "code_form.h"
#include "commands.h"
#include "item_source.h"
#include "output.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {

namespace {

// Large enough that a batch call's sorting pays, small enough that results
// of a fast input go out steadily.
constexpr std::size_t kBlockItems = 4096;

std::size_t blockItems() {
    return lineBuffered() ? 1 : kBlockItems;
}

// The words of a block, each NUL-terminated as the coder reads it, in one
// buffer; and where each came from, for --strict's messages.
class PendingWords {
public:
    void add(std::string_view word, const std::string& origin, bool keepOrigin) {
        starts_.push_back(bytes_.size());
        bytes_.append(word);
        bytes_.push_back('\0');
        if (keepOrigin) {
            origins_.push_back(origin);
        }
    }

    std::size_t size() const { return starts_.size(); }
    const std::string& origin(std::size_t i) const { return origins_[i]; }

    // Valid until the next add.
    const char* const* words() {
        pointers_.clear();
        for (const std::size_t start : starts_) {
            pointers_.push_back(bytes_.data() + start);
        }
        return pointers_.data();
    }

    void clear() {
        bytes_.clear();
        starts_.clear();
        origins_.clear();
    }

private:
    std::string bytes_;
    std::vector<std::size_t> starts_;
    std::vector<std::string> origins_;
    std::vector<const char*> pointers_;
};

void writeCode(std::uint32_t code, CodeForm form) {
    char line[kLongestCodeText + 1];
    const std::size_t length = formatCodeIn(form, code, line);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, stdout);
}

// LINE<TAB>CODE: a word list becomes a table of keys.
void writePair(std::string_view line, std::uint32_t code, CodeForm form) {
    const std::string shown = escapedLine(line);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\t', stdout);
    writeCode(code, form);
}

}  // namespace

int runEncode(const WordCoder& coder, const ModelChoice& model, const ItemSources& words,
              const EncodeOptions& options) {
    const bool strict = options.strict;
    Problems problems;
    noteFileArgument(words);
    // The batch coder gives the definition's codes; a block's words share their walks.
    const BatchCoder batch(model.model.table());
    bool allExact = true;
    PendingWords pending;
    std::vector<std::uint32_t> codes;
    std::vector<char> decoded;
    const auto answer = [&] {
        const std::size_t count = pending.size();
        if (count == 0) {
            return;
        }
        const char* const* block = pending.words();
        codes.resize(count);
        batch.encode(block, count, codes.data());
        if (strict) {
            decoded.resize(count * kDecodeCapacity);
            batch.decode(codes.data(), count, decoded.data(), kDecodeCapacity);
        }
        for (std::size_t i = 0; i < count; ++i) {
            // A word holds no NUL: lines and arguments with one never get here.
            const std::string_view word = block[i];
            if (strict && hasNothingToCode(coder, word)) {
                allExact = false;
                message(pending.origin(i), quotedBytes(word) +
                                               " has nothing to code: no symbol of "
                                               "the alphabet but the space");
                continue;
            }
            if (strict) {
                const char* text = decoded.data() + i * kDecodeCapacity;
                if (!isExact(word, text)) {
                    allExact = false;
                    message(pending.origin(i), quotedBytes(word) +
                                                   " is not exact: it comes back as " +
                                                   quotedBytes(withoutPadding(text)));
                    continue;
                }
            }
            if (options.pairs) {
                writePair(word, codes[i], options.form);
            } else {
                writeCode(codes[i], options.form);
            }
        }
        pending.clear();
    };
    forEachItem(
        words,
        [&](std::string_view word, const std::string& origin) {
            pending.add(word, origin, strict);
            if (pending.size() >= blockItems()) {
                answer();
            }
        },
        problems, answer);
    answer();
    if (problems.any()) {
        return 2;
    }
    return allExact ? 0 : 1;
}

int runDecode(const WordCoder& /*coder*/, const ModelChoice& model, const ItemSources& codes,
              const DecodeOptions& options) {
    Problems problems;
    const BatchCoder batch(model.model.table());
    constexpr unsigned kCapacity = kLongestTextCapacity + 1;
    std::vector<std::uint32_t> pending;
    std::vector<char> texts;
    const auto answer = [&] {
        texts.resize(pending.size() * kCapacity);
        batch.decode(pending.data(), pending.size(), texts.data(), kCapacity);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            char* text = texts.data() + i * kCapacity;
            std::size_t length = std::strlen(text);  // below the capacity
            if (!options.keepPadding) {
                while (length > 0 && text[length - 1] == ' ') {
                    --length;
                }
            }
            text[length] = '\n';
            std::fwrite(text, 1, length + 1, stdout);
        }
        pending.clear();
    };
    forEachItem(
        codes,
        [&](std::string_view item, const std::string& origin) {
            const auto code = parseCodeIn(options.form, item);
            if (!code) {
                answer();  // the results before the message
                problems.report(origin, notACodeIn(options.form, item));
                return;
            }
            pending.push_back(*code);
            if (pending.size() >= blockItems()) {
                answer();
            }
        },
        problems, answer);
    answer();
    return problems.any() ? 2 : 0;
}

}  // namespace wordcode::cli
