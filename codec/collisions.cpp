// Codec::collisions: the codes that two or more distinct lines share, with
// lines told apart as they are, with case folded, or by key.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "key_store.h"
#include "word_analysis.h"
#include "wordcode.hpp"

namespace wordcode {

namespace {

std::string foldedCase(std::string_view line) {
    std::string folded(line);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return folded;
}

struct Line {
    std::string_view text;  // its first spelling
    std::uint32_t code;
};

std::vector<CollisionGroup> groupsByKey(const Codec& codec, const std::vector<std::string>& lines) {
    const WordCoder coder;
    KeyStore store(coder);
    for (const std::string& line : lines) {
        const std::string_view word = wordBeforeNul(line);
        if (!word.empty()) {
            store.add(word, keyOf(coder, word), codec.encode(word));
        }
    }
    std::vector<CollisionGroup> groups;
    store.collisions([&](std::uint32_t code, const std::vector<std::string_view>& spellings,
                         const std::vector<std::size_t>& keys) {
        groups.push_back(CollisionGroup{code, {spellings.begin(), spellings.end()}, keys.size()});
    });
    return groups;
}

// The distinct lines in the order first seen, told apart by their text or
// by their text with case folded.
std::vector<Line> distinctLines(const Codec& codec, const std::vector<std::string>& lines,
                                bool ignoreCase) {
    std::vector<Line> distinct;
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& line : lines) {
        const std::string_view word = wordBeforeNul(line);
        if (word.empty()) {
            continue;
        }
        const std::string name = ignoreCase ? foldedCase(word) : std::string(word);
        if (seen.emplace(name, distinct.size()).second) {
            distinct.push_back(Line{word, codec.encode(word)});
        }
    }
    return distinct;
}

}  // namespace

std::vector<CollisionGroup> Codec::collisions(const std::vector<std::string>& lines,
                                              CollisionOptions options) const noexcept {
    if (options.byKey) {
        return groupsByKey(*this, lines);
    }
    const std::vector<Line> distinct = distinctLines(*this, lines, options.ignoreCase);
    // By code, and within a code in the order first seen.
    std::vector<std::size_t> order(distinct.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return distinct[a].code < distinct[b].code;
    });
    const WordCoder coder;
    std::vector<CollisionGroup> groups;
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && distinct[order[end]].code == distinct[order[start]].code) {
            ++end;
        }
        if (end - start >= 2) {
            CollisionGroup group{distinct[order[start]].code, {}, 0};
            std::vector<std::string> keys;
            for (std::size_t i = start; i < end; ++i) {
                group.lines.emplace_back(distinct[order[i]].text);
                keys.push_back(keyOf(coder, distinct[order[i]].text));
            }
            std::sort(keys.begin(), keys.end());
            group.keys =
                static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
            groups.push_back(std::move(group));
        }
        start = end;
    }
    return groups;
}

}  // namespace wordcode
