// encode and decode: one result line per item, nothing for a bad one.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "fast_coder.h"
#include "hex_code.h"
#include "item_source.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {

int runEncode(const WordCoder& coder, const ModelChoice& model,
              const std::vector<std::string>& words, bool strict) {
    Problems problems;
    // The fast walks reuse what consecutive words share; same codes.
    const auto encoder = std::make_unique<FastEncoder>(coder, model.model.table());
    const auto decoder = std::make_unique<FastDecoder>(coder, model.model.table());
    bool allExact = true;
    std::string text;
    forEachItem(
        words,
        [&](std::string_view word, const std::string& origin) {
            text.assign(word);  // the coder reads a NUL-terminated word
            const std::uint32_t code = encoder->encode(text.c_str());
            if (strict) {
                char decoded[kDecodeCapacity];
                decoder->decode(code, decoded, sizeof decoded);
                if (!isExact(word, decoded)) {
                    allExact = false;
                    message(origin, quotedBytes(word) + " is not exact: it comes back as " +
                                        quotedBytes(withoutPadding(decoded)));
                    return;
                }
            }
            char line[9];
            formatCode(code, line);
            line[8] = '\n';
            std::fwrite(line, 1, sizeof line, stdout);
        },
        problems);
    if (problems.any()) {
        return 2;
    }
    return allExact ? 0 : 1;
}

int runDecode(const WordCoder& coder, const ModelChoice& model,
              const std::vector<std::string>& codes, bool keepPadding) {
    Problems problems;
    const auto decoder = std::make_unique<FastDecoder>(coder, model.model.table());
    forEachItem(
        codes,
        [&](std::string_view item, const std::string& origin) {
            const auto code = parseCode(item);
            if (!code) {
                problems.report(origin, notACode(item));
                return;
            }
            char text[kLongestTextCapacity + 1];
            decoder->decode(*code, text, sizeof text);
            std::size_t length = std::char_traits<char>::length(text);
            if (!keepPadding) {
                while (length > 0 && text[length - 1] == ' ') {
                    --length;
                }
            }
            text[length] = '\n';
            std::fwrite(text, 1, length + 1, stdout);
        },
        problems);
    return problems.any() ? 2 : 0;
}

}  // namespace wordcode::cli
