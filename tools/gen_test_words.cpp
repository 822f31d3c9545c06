// Writes harness/test_words.cpp: the 51 fixed short lines, then 424 mixed
// lines drawn once from a fixed seed so that the list has exactly 475 lines
// and 4491 bytes with its NUL. Usage: gen_test_words --output FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "standard_output.h"

namespace {

constexpr const char* kShortLines[] = {
    "Rosalind",
    "Tobias",
    "Quillware",
    "Rosamund",
    "DeLacey",
    "Encode",
    "Decode",
    "LDE",
    "DBRF",
    "Harmonic",
    "Harmonics",
    "12345",
    "Command",
    "Brief",
    "NETWORK",
    "CAPACITY",
    "EXPANSION",
    "High",
    "Performance",
    "Zeus",
    "Enabled",
    "Communication",
    "Infrastructure",
    "for",
    "remote",
    "CHINA",
    "January",
    "TELECOM",
    "SATELLITE",
    "System",
    "interface",
    "3GPP2",
    "Second",
    "Stage",
    "Deployment",
    "Stream",
    "Transmission",
    "Internet",
    "Solution",
    "Protocol",
    "Audio",
    "Music",
    "Media",
    "TCP",
    "a",
    "ab",
    "abc",
    "abcd",
    "abcde",
    "abcdef",
    "abcdefg",
};
constexpr const char* kUsage = "usage: gen_test_words --output FILE\n";
constexpr const char* kHelp =
    "Writes the report's built-in word list, harness/test_words.cpp, from a fixed seed.\n"
    "  --output FILE  the file to write (replaced only when the whole list is written)\n"
    "  -h, --help     print this help and exit\n";

constexpr std::size_t kMixedLines = 424;
constexpr std::size_t kListBytes = 4491;  // with the NUL
constexpr std::size_t kMinMixed = 5;
constexpr std::size_t kMaxMixed = 15;
constexpr std::uint64_t kSeed = 0x5eed'0475'4491'0424ULL;

// splitmix64: a fixed, portable sequence (std distributions differ between libraries).
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
};

char mixedCharacter(Random& random) {
    const std::size_t roll = random.below(100);
    if (roll < 4) {
        return "!#$&@"[random.below(5)];  // occasional punctuation
    }
    if (roll < 24) {
        return static_cast<char>('0' + random.below(10));
    }
    const char letter = static_cast<char>('a' + random.below(26));
    return roll < 62 ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool hasBothCases(const std::string& line) {
    const bool upper =
        std::any_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const bool lower =
        std::any_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return upper && lower;
}

// Lengths 5 to 15 whose sum is exactly total.
std::vector<std::size_t> mixedLengths(Random& random, std::size_t total) {
    std::vector<std::size_t> lengths(kMixedLines);
    std::size_t sum = 0;
    for (auto& length : lengths) {
        length = kMinMixed + random.below(kMaxMixed - kMinMixed + 1);
        sum += length;
    }
    while (sum != total) {
        auto& length = lengths[random.below(kMixedLines)];
        if (sum < total && length < kMaxMixed) {
            ++length;
            ++sum;
        } else if (sum > total && length > kMinMixed) {
            --length;
            --sum;
        }
    }
    return lengths;
}

// Help that never reached standard output (a full disk, a closed descriptor)
// is a failure like any other lost output.
int printHelp() {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return wordcode::tools::flushedStandardOutput("gen_test_words") ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return printHelp();
    }
    if (argc != 3 || std::string(argv[1]) != "--output") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::size_t shortBytes = 0;
    for (const char* line : kShortLines) {
        shortBytes += std::string(line).size() + 1;
    }
    const std::size_t mixedCharacters = kListBytes - 1 - shortBytes - kMixedLines;
    Random random{kSeed};
    std::set<std::string> mixed;  // unique and in ascending byte order
    for (const std::size_t length : mixedLengths(random, mixedCharacters)) {
        std::string line;
        do {
            line.clear();
            for (std::size_t i = 0; i < length; ++i) {
                line += mixedCharacter(random);
            }
        } while (!hasBothCases(line) || mixed.contains(line));
        mixed.insert(line);
    }

    std::string text =
        "// Generated file: do not edit by hand.\n"
        "// Written by tools/gen_test_words (fixed seed): the report's built-in word list.\n"
        "#include \"test_words.h\"\n"
        "\n"
        "// clang-format off\n"
        "char kTestWords[] =\n";
    for (const char* line : kShortLines) {
        text += std::string("    \"") + line + "\\n\"\n";
    }
    for (const std::string& line : mixed) {
        text += "    \"" + line + "\\n\"\n";
    }
    text += "    ;\n// clang-format on\n";
    const std::string error = wordcode::tools::writeFileAtomically(argv[2], text);
    if (!error.empty()) {
        std::fprintf(stderr, "gen_test_words: %s: cannot write: %s\n", argv[2], error.c_str());
        return 2;
    }
    return 0;
}
