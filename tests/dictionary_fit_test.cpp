// The committed model packs real words: the share of the American English
// dictionary (unique after case folding, none with an apostrophe) that
// round-trips through the report's 20-byte buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "word_coder.h"

namespace {

constexpr const char* kDictionary = "/usr/share/dict/american-english";

TEST(DictionaryFit, MostDictionaryWordsRoundTrip) {
    std::ifstream in(kDictionary);
    ASSERT_TRUE(in) << kDictionary << " is missing: run tools/install-deps.sh as root";
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.find('\'') != std::string::npos) {
            continue;
        }
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF, which bytes of accented letters become where char is signed.
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(line);
    }
    // Folding can make two lines equal, such as "March" and "march"; std::unique drops only
    // adjacent repeats, so the sort must come first.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // Stops on a truncated list, whose share would mean little, and keeps the divisor below above
    // zero.
    ASSERT_GT(words.size(), 50000u);

    wordcode::WordCoder coder;
    coder.init();
    std::size_t fit = 0;
    for (const std::string& word : words) {
        char decoded[wordcode::kDecodeCapacity];
        // The terminating NUL takes one of the 20 bytes, so a word of 20 or more letters cannot
        // come back whole.
        coder.decode(coder.encode(word.c_str()), decoded, wordcode::kDecodeCapacity);
        if (coder.compare(word.c_str(), decoded) == 0) {
            ++fit;
        }
    }
    // Without the casts, integer division would give 0 unless every word fit.
    const double share = static_cast<double>(fit) / static_cast<double>(words.size());
    RecordProperty("fit_percent", std::to_string(100.0 * share));
    EXPECT_GE(share, 0.60) << fit << " of " << words.size() << " words round-trip";
}

}  // namespace
