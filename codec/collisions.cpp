// Codec::collisions: the codes that two or more distinct lines share, with
// lines told apart as they are, with case folded, or by key, by the key
// store that wordcode collisions uses.
#include <string>

#include "key_store.h"
#include "word_analysis.h"
#include "wordcode.hpp"

namespace wordcode {

namespace {

Sameness samenessOf(CollisionOptions options) {
    if (options.byKey) {
        return Sameness::key;
    }
    return options.ignoreCase ? Sameness::lineIgnoringCase : Sameness::line;
}

}  // namespace

std::vector<CollisionGroup> Codec::collisions(const std::vector<std::string>& lines,
                                              CollisionOptions options) const noexcept {
    const WordCoder coder;
    KeyStore store(coder, samenessOf(options));
    for (const std::string& line : lines) {
        const std::string_view word = wordBeforeNul(line);
        if (!word.empty()) {  // an empty line is no item, as in a list
            store.add(word, keyOf(coder, word), encode(word));
        }
    }
    std::vector<CollisionGroup> groups;
    store.collisions([&](const SharedCode& shared) {
        groups.push_back(CollisionGroup{
            shared.code, {shared.spellings.begin(), shared.spellings.end()}, shared.keys});
    });
    return groups;
}

}  // namespace wordcode
