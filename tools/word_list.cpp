/*
 * Turns word list files into the sorted, duplicate-free words that training uses, and splits them.
 * Raw lines are gathered first, across as many files as the caller reads; normalising and merging
 * come afterwards, and the split is decided on the normalised form. The caller must keep that
 * order, because the hash differs between spellings that normalise to the same word.
 */
#include "word_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "normalization.h"

namespace wordcode::tools {

std::string readWordList(const std::string& path, std::vector<std::string>& words,
                         WordListCounts& counts) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return path + ": " + std::strerror(errno);
    }
    const std::size_t before = words.size();
    std::string line;
    auto finishLine = [&] {
        // One carriage return is dropped before the tests below, so a bare CRLF counts as an empty
        // line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++counts.lines;
        if (line.empty()) {
            ++counts.empty;
        } else if (line.find('\'') != std::string::npos) {
            ++counts.apostrophes;
        } else {
            words.push_back(line);
        }
        line.clear();
    };
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                finishLine();
            } else {
                // The line outlives the chunk, so a word cut by a chunk boundary is joined again.
                line += chunk[i];
            }
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return path + ": read error";
    }
    if (!line.empty()) {
        finishLine();  // a last line without its newline
    }
    // Compared with the count at entry, since words may already hold those of earlier files.
    if (words.size() == before) {
        return path + ": no words";
    }
    return {};
}

std::string normalizedWord(const WordCoder& coder, const std::string& word) {
    std::string normal = word;
    for (char& c : normal) {
        c = static_cast<char>(normalizedByte(coder, static_cast<unsigned char>(c)));
    }
    return normal;
}

std::vector<std::string> uniqueNormalized(const WordCoder& coder,
                                          const std::vector<std::string>& words) {
    std::vector<std::string> normal;
    normal.reserve(words.size());
    for (const std::string& word : words) {
        normal.push_back(normalizedWord(coder, word));
    }
    // std::unique drops just adjacent duplicates, so the sort must come first.
    std::sort(normal.begin(), normal.end());
    normal.erase(std::unique(normal.begin(), normal.end()), normal.end());
    return normal;
}

bool isHeldOut(const std::string& normalized) {
    std::uint32_t hash = 2166136261U;  // FNV-1a
    for (const char c : normalized) {
        // The cast keeps bytes above 127 the same where char is signed, and the product wraps
        // modulo 2^32. "a" hashes to 3826002220, a multiple of 5, and is held out.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return hash % 5 == 0;
}

}  // namespace wordcode::tools
