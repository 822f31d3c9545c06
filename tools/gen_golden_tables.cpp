// Writes the golden tables tests/golden/NAME.codes and NAME.texts for each
// model file NAME.model given: the codes of a fixed selection of words and
// the texts of a fixed selection of codes, the same selection for every
// model. Run by hand once per shipped model; the tables are committed and
// never written again, since a code that changes is a promise broken: the
// tool refuses to replace a table.
// Usage: gen_golden_tables --dictionary FILE --output DIR MODEL...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "alphabet.h"
#include "atomic_file.h"
#include "shown_text.h"
#include "standard_output.h"
#include "wordcode.hpp"

namespace {

// Picks one list of words and one list of codes from a dictionary and fixed seeds, then has the
// codec of each model encode the words and decode the codes into two text tables. main reads the
// dictionary and makes both selections once, and writeTables reuses them for model after model.
// The word helpers share one generator, so the order and number of draws are part of the output:
// an added, dropped or moved draw changes the random words after it.
constexpr const char* kUsage = "usage: gen_golden_tables --dictionary FILE --output DIR MODEL...\n";
constexpr const char* kHelp =
    "Writes DIR/NAME.codes and DIR/NAME.texts for each model file NAME.model, from a fixed seed;\n"
    "refuses tables that are there already, which are never written again.\n"
    "  --dictionary FILE  the word list the words are drawn from\n"
    "  --output DIR       where the tables go\n"
    "  -h, --help         print this help and exit\n";

constexpr std::uint64_t kSeed = 0x901d'e11c'0de5'2026ULL;
// This and the next three counts are both how many entries everyStep takes from a dictionary list
// and the fewest readDictionary accepts in it.
constexpr std::size_t kLowerWords = 700;
constexpr std::size_t kNames = 250;
constexpr std::size_t kOtherEntries = 200;
constexpr std::size_t kAccentedEntries = 32;
constexpr std::size_t kIdentifiers = 300;
constexpr std::size_t kUpperWords = 100;
constexpr std::size_t kMixedCaseWords = 100;
// The size of the whole code list, not of its random part: selectCodes puts in 95 distinct fixed
// values, so 1005 are drawn.
constexpr std::size_t kRandomCodes = 1100;

// splitmix64: a fixed, portable sequence (std distributions differ between libraries).
struct Random {
    // The generator's whole position: next() adds a constant to it and returns a scrambled copy,
    // so equal states give equal sequences.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // bound must not be 0, as the remainder would be undefined. One call uses up exactly one draw,
    // whatever the bound.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
};

// Items in the order first added, each once.
template <typename Item>
class OrderedSet {
public:
    void add(const Item& item) {
        // The set tells whether the item is new and the vector keeps the order, so a repeat leaves
        // the first one in its place.
        if (seen_.insert(item).second) {
            items_.push_back(item);
        }
    }
    const std::vector<Item>& items() const { return items_; }

private:
    std::set<Item> seen_;
    std::vector<Item> items_;
};

bool isLowerWord(const std::string& line) {
    // all_of is true for an empty range, so without this test a blank line would count as a word.
    if (line.empty()) {
        return false;
    }
    return std::ranges::all_of(line, [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isName(const std::string& line) {
    // At least two letters, with capitals only in front: "Anna" passes, while "A", "NASA" and
    // "McKay" do not and end up among the other entries.
    return line.size() > 1 && line[0] >= 'A' && line[0] <= 'Z' && isLowerWord(line.substr(1));
}

// count of the items, a fixed step apart, from the middle of the first step.
std::vector<std::string> everyStep(const std::vector<std::string>& items, std::size_t count) {
    std::vector<std::string> taken;
    // Rounds down: 1500 items and a count of 700 give a step of 2, so indexes 1, 3, ... 1399 are
    // taken and the last 100 items are out of reach. The highest index stays below count * step,
    // hence inside the list. Fewer items than count give a step of 0 and an empty result.
    const std::size_t step = items.size() / count;
    for (std::size_t i = 0; i < count && step > 0; ++i) {
        taken.push_back(items[i * step + step / 2]);
    }
    return taken;
}

// The lines of the word list sorted into four kinds, in file order. Since everyStep picks by
// position, adding, removing or moving lines in the word list can change which words are chosen.
struct Dictionary {
    std::vector<std::string> lower;     // plain lower-case words
    std::vector<std::string> names;     // capitalised
    std::vector<std::string> other;     // apostrophes, acronyms
    std::vector<std::string> accented;  // bytes beyond ASCII
};

bool isAscii(const std::string& line) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass as ASCII.
    return std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool readDictionary(const char* path, Dictionary& dictionary) {
    // Binary mode and getline remove only the newline, so a line ending in a carriage return is
    // neither a lower-case word nor a name.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (isLowerWord(line)) {
            dictionary.lower.push_back(line);
        } else if (isName(line)) {
            dictionary.names.push_back(line);
        } else if (!isAscii(line)) {
            dictionary.accented.push_back(line);
        } else if (!line.empty()) {
            dictionary.other.push_back(line);
        }
    }
    // Reaching the end of the file is normal, so only bad() counts as a read error. A file that
    // did not open gives no lines and fails on the counts. Meeting these minimums also means
    // everyStep returns full lists later.
    return !in.bad() && dictionary.lower.size() >= kLowerWords &&
           dictionary.names.size() >= kNames && dictionary.other.size() >= kOtherEntries &&
           dictionary.accented.size() >= kAccentedEntries;
}

std::string randomDigits(Random& random, std::size_t most) {
    std::string digits;
    // Gives 1 to most digits, never none, and most must not be 0. Leading zeros are kept, as in
    // "007".
    const std::size_t count = 1 + random.below(most);
    for (std::size_t i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + random.below(10));
    }
    return digits;
}

std::string capitalised(std::string word) {
    // Needs a word that begins with a lower-case ASCII letter; an empty word has no first letter
    // to change.
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Names as programs and people write them: snake_case, dotted, dashed,
// addresses, tags, variables, with digits. Every draw is its own statement:
// the operands of + are evaluated in no fixed order.
std::string identifier(Random& random, const std::vector<std::string>& words) {
    // The draws are made before the form is looked at, even those the form won't use. The text of
    // one form can therefore be changed without shifting the draws behind later words.
    const std::size_t form = random.below(12);
    const std::string& first = words[random.below(words.size())];
    const std::string& second = words[random.below(words.size())];
    const std::string digits = randomDigits(random, 4);
    const std::string more = randomDigits(random, 2);
    switch (form) {
        case 0: return first + "_" + second;
        case 1: return first + "." + second;
        case 2: return first + "-" + second + "-" + digits;
        case 3: return first + "@" + second + ".com";
        case 4: return std::string("#") + first + more;
        case 5: return std::string("$") + first + "_" + more;
        case 6: return first + "&" + second;
        case 7: return first + "!";
        case 8: return first + digits;
        // With digits "4071" and more "08" this gives "v4.08.4071"; randomDigits returns at least
        // one digit, so the first is there to take.
        case 9: return std::string("v") + digits.substr(0, 1) + "." + more + "." + digits;
        case 10: return first + "_" + second + "_" + digits;
        default: return capitalised(first) + capitalised(second);
    }
}

std::string upperCase(std::string word) {
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return word;
}

std::string mixedCase(Random& random, std::string word) {
    for (char& c : word) {
        // One draw for each letter, which must be lower-case, since the shift is made without a
        // range test. A word can come out unchanged, and the ordered set then drops it if it is
        // already listed.
        if (random.below(2) == 0) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return word;
}

std::string symbolText(unsigned index) {
    return std::string(1, wordcode::symbolAt(index));
}

bool inAlphabet(unsigned byte) {
    // Capitals count as covered although they are tested apart from the symbols, so selectWords
    // does not try them among the outside bytes.
    return wordcode::indexOfSymbol(static_cast<char>(byte)) < wordcode::kSymbolCount ||
           (byte >= 'A' && byte <= 'Z');
}

// Words of bytes the alphabet lacks, each as its own case (an octal escape
// where a hex one would take in the letter after it).
const std::vector<std::string>& outsideTheAlphabet() {
    static const std::vector<std::string> words = {"caf\xC3\xA9",
                                                   "na\xC3\xAFve",
                                                   "Stra\xC3\237e",
                                                   "\xC3\x85ngstr\xC3\xB6m",
                                                   "r\xC3\xA9sum\xC3\xA9",
                                                   "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                                   "\xCE\xA9mega",
                                                   "smile\xF0\x9F\x98\x80",
                                                   "\xC3\xA9",
                                                   "caf\xE9",
                                                   "na\xEFve",
                                                   "Stra\337e",
                                                   "\xE9t\xE9",
                                                   "\xC3",
                                                   "\xC3(",
                                                   "ab\xE2\x82",
                                                   "\xF0\x9F\x98",
                                                   "\xC0\xAF",
                                                   "\xED\xA0\x80",
                                                   "\xF4\x90\x80\x80",
                                                   "\xFE\xFF",
                                                   "\xFF\376ab",
                                                   "a\xEF\xBB\277b",
                                                   "\xC2\x80",
                                                   "x\xC2\x9Fy",
                                                   "a\xC2\240b",
                                                   "a\001b",
                                                   "\x1B[0m",
                                                   "bell\x07",
                                                   "a\177b",
                                                   "tab\tword",
                                                   "\tlead",
                                                   "trail\t",
                                                   "\t\t",
                                                   "back\\slash",
                                                   "\\",
                                                   "\\\\",
                                                   "\\t",
                                                   "\\x41",
                                                   "\\n",
                                                   "end\\",
                                                   "C:\\dir\\file",
                                                   "a\tb\\c\001d\xFF"};
    return words;
}

// Words with nothing to code: no symbol of the alphabet but the space.
const std::vector<std::string>& emptyKeys() {
    // The strings themselves are not empty; selectWords adds the empty word separately.
    static const std::vector<std::string> words = {
        "--", "'",  "...", "'''", "- -", "  ", "--__--", "()",          "[]", "{}",
        "<>", "~",  "^",   "`",   "+=",  "/",  "|",      ",",           ";",  ":",
        "?",  "\"", "%",   "*",   "-",   "_",  ".",      "\xE2\x80\x94"};
    return words;
}

std::string randomAlphabetWord(Random& random, std::size_t length) {
    std::string word;
    for (std::size_t i = 0; i < length; ++i) {
        // One draw for each symbol, the space included, so a word may begin or end with spaces or
        // hold several in a row.
        word += wordcode::symbolAt(static_cast<unsigned>(random.below(wordcode::kSymbolCount)));
    }
    return word;
}

// Words too long for a code, cut where the interval runs out.
void addLongWords(Random& random, OrderedSet<std::string>& words) {
    for (const char* word :
         {"supercalifragilisticexpialidocious", "pneumonoultramicroscopicsilicovolcanoconiosis",
          "antidisestablishmentarianism", "the quick brown fox jumps over the lazy dog",
          "internationalization_and_localization_settings"}) {
        words.add(word);
    }
    for (const char c : {'a', 'e', 'z', 'q', '9', '!', ' '}) {
        // Twenty even lengths for each character. A run of two whose character is a symbol is
        // already in the list from the symbol pairs and is dropped.
        for (std::size_t length = 2; length <= 40; length += 2) {
            words.add(std::string(length, c));
        }
    }
    // These words take the last draws from the shared generator, so a length added at the end
    // leaves the words before it as they are.
    for (const std::size_t length : {20U, 25U, 32U, 40U, 64U, 100U, 255U, 256U, 257U, 1000U}) {
        words.add(randomAlphabetWord(random, length));
    }
}

std::vector<std::string> selectWords(const Dictionary& dictionary) {
    // The generator starts afresh here, so the list depends only on the dictionary, the alphabet
    // and the constants above. Repeats don't cause new draws: a word already present is skipped
    // and the list is just shorter.
    Random random{kSeed};
    OrderedSet<std::string> words;
    // Kept in a variable because the identifiers, the upper-case words and the mixed-case words
    // are built from this sample, not from the whole dictionary.
    const std::vector<std::string> lower = everyStep(dictionary.lower, kLowerWords);
    for (const std::string& word : lower) {
        words.add(word);
    }
    for (const std::string& name : everyStep(dictionary.names, kNames)) {
        words.add(name);
    }
    for (const std::string& entry : everyStep(dictionary.other, kOtherEntries)) {
        words.add(entry);
    }
    for (const std::string& entry : everyStep(dictionary.accented, kAccentedEntries)) {
        words.add(entry);
    }
    // Counts attempts, not words kept: an identifier that comes up twice is listed once.
    for (std::size_t i = 0; i < kIdentifiers; ++i) {
        words.add(identifier(random, lower));
    }
    for (std::size_t i = 0; i < kUpperWords; ++i) {
        words.add(upperCase(lower[random.below(lower.size())]));
    }
    for (std::size_t i = 0; i < kMixedCaseWords; ++i) {
        words.add(mixedCase(random, lower[random.below(lower.size())]));
    }
    for (unsigned first = 0; first < wordcode::kSymbolCount; ++first) {
        words.add(symbolText(first));
    }
    for (unsigned first = 0; first < wordcode::kSymbolCount; ++first) {
        // With 42 symbols there are 42 * 42 = 1764 ordered pairs, less those already listed, such
        // as a two-letter word from the dictionary.
        for (unsigned second = 0; second < wordcode::kSymbolCount; ++second) {
            words.add(symbolText(first) + symbolText(second));
        }
    }
    for (unsigned byte = 1; byte < 256; ++byte) {
        // Byte 0, newline and carriage return are left out, along with whatever inAlphabet
        // accepts. The others are tried alone and between letters, so that a byte is seen both
        // with and without codable neighbours.
        if (byte != '\n' && byte != '\r' && !inAlphabet(byte)) {
            const std::string alone(1, static_cast<char>(byte));
            words.add(alone);
            words.add("ab" + alone + "cd");
        }
    }
    for (const std::string& word : outsideTheAlphabet()) {
        words.add(word);
    }
    for (const std::string& word : emptyKeys()) {
        words.add(word);
    }
    words.add("");
    // Kept last because it draws from the generator: the steps since the mixed-case words use no
    // draws, so fixed words can be added there without changing the random ones.
    addLongWords(random, words);
    return words.items();
}

std::vector<std::uint32_t> selectCodes() {
    // A separate generator with a different start, so a change to the word selection leaves the
    // codes alone.
    Random random{kSeed ^ 0x7e47'5000'0000'0000ULL};
    OrderedSet<std::uint32_t> codes;
    codes.add(static_cast<std::uint32_t>(random.next()));  // an ordinary code first
    codes.add(0x00000000U);
    codes.add(0xFFFFFFFFU);
    // Takes the values around each power of two, for example 15, 16 and 17 for bit 4. Neighbours
    // overlap at the low end, where bit 0 gives 0, 1, 2 and bit 1 gives 1, 2, 3, and the set keeps
    // one of each. Even at bit 31 the sum is 0x80000001 and does not wrap.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const std::uint32_t power = std::uint32_t{1} << bit;
        codes.add(power - 1);
        codes.add(power);
        codes.add(power + 1);
    }
    codes.add(0xFFFFFFFEU);
    // Runs until the list holds enough distinct codes, so a repeated draw is made up for by
    // another one.
    while (codes.items().size() < kRandomCodes) {
        codes.add(static_cast<std::uint32_t>(random.next()));
    }
    return codes.items();
}

std::string hexCode(std::uint32_t code) {
    // Eight digits and the closing NUL. Small codes are padded, so 0x2A becomes "0000002A" and the
    // column keeps one width.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
    return text;
}

std::string header(const std::string& what, const std::string& name, const wordcode::Model& model,
                   const std::string& command) {
    // A tab marks a line as data, so the fixed text of these comment lines must not contain one.
    return "# " + what + " of the model " + name + " (fingerprint " +
           wordcode::fingerprintText(model.fingerprint()) + ", models/" + name + ".model).\n" +
           "# Generated once by tools/gen_golden_tables.cpp with\n#   " + command + "\n" +
           "# Never regenerate it to make a test pass: a code that changes is a broken promise.\n" +
           "# A line with a tab is data, escaped as wordcode encode --pairs escapes a line.\n";
}

// NAME from DIR/NAME.model.
std::string modelName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = ".model";
    // The name must be longer than the suffix: "models/base.model" gives "base", but a file called
    // just ".model" keeps its name, so the result isn't cut to nothing. Models of the same name in
    // different directories share a name here, and the second is refused by isNew.
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

// A table once written stands for good: writing it again could only hide
// a changed code.
bool isNew(const std::string& path) {
    std::error_code failed;
    // exists() reports an error through failed and returns false, so the second operand is needed:
    // a path whose state can't be told is refused like one that exists. It must come second, after
    // the call has set it.
    if (std::filesystem::exists(path, failed) || failed) {
        std::fprintf(stderr,
                     "gen_golden_tables: %s: already there: the tables of a model are written "
                     "once and never again\n",
                     path.c_str());
        return false;
    }
    return true;
}

bool writeTable(const std::string& path, const std::string& text) {
    const std::string error = wordcode::tools::writeFileAtomically(path, text);
    // An empty string from the writer means success; otherwise it holds the reason.
    if (!error.empty()) {
        std::fprintf(stderr, "gen_golden_tables: %s: cannot write: %s\n", path.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

bool writeTables(const std::string& modelPath, const std::string& output,
                 const std::string& command, const std::vector<std::string>& words,
                 const std::vector<std::uint32_t>& codes) {
    const wordcode::ModelFileResult loaded = wordcode::loadModelFile(modelPath);
    // A model that does not load stops here, before either of its tables is built.
    if (!loaded.model) {
        std::fprintf(stderr, "gen_golden_tables: %s\n", loaded.error.message().c_str());
        return false;
    }
    const std::string name = modelName(modelPath);
    const wordcode::Codec codec(*loaded.model);
    std::string codesText = header("Codes of words", name, *loaded.model, command);
    for (const std::string& word : words) {
        // The word is escaped but the codec gets it as it is, so the code belongs to the raw bytes
        // and not to the text shown in the table.
        codesText += wordcode::escapedLine(word) + "\t" + hexCode(codec.encode(word)) + "\n";
    }
    std::string textsText = header("Texts of codes", name, *loaded.model, command);
    for (const std::uint32_t code : codes) {
        textsText += hexCode(code) + "\t" + wordcode::escapedLine(codec.decode(code)) + "\n";
    }
    const std::string codesPath = output + "/" + name + ".codes";
    const std::string textsPath = output + "/" + name + ".texts";
    // The order matters: both paths are checked before either file is written, so an existing
    // .texts table also keeps a new .codes table from appearing. If the second write fails, the
    // first table stays, and isNew then refuses a rerun until it is removed.
    return isNew(codesPath) && isNew(textsPath) && writeTable(codesPath, codesText) &&
           writeTable(textsPath, textsText);
}

int printHelp() {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    // The status depends on the flush, so help that could not be written out ends with 2 and not
    // 0.
    return wordcode::tools::flushedStandardOutput("gen_golden_tables") ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument; next to others it falls through to the usage
    // check.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return printHelp();
    }
    // Six counts the program name, two options with their values and at least one model. The
    // options are accepted in this order only.
    if (argc < 6 || std::string(argv[1]) != "--dictionary" || std::string(argv[3]) != "--output") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Dictionary dictionary;
    if (!readDictionary(argv[2], dictionary)) {
        std::fprintf(stderr, "gen_golden_tables: %s: cannot read enough words\n", argv[2]);
        return 2;
    }
    std::string command = "gen_golden_tables";
    // The arguments are joined with plain spaces and no quoting, and go into the header of each
    // table. The paths as typed are thus part of the output, and the same tables made from another
    // directory can differ in that line.
    for (int i = 1; i < argc; ++i) {
        command += std::string(" ") + argv[i];
    }
    const std::vector<std::string> words = selectWords(dictionary);
    const std::vector<std::uint32_t> codes = selectCodes();
    // Models start after the output directory and are handled in the order given. The first
    // failure ends the run; tables written for earlier models stay.
    for (int i = 5; i < argc; ++i) {
        if (!writeTables(argv[i], argv[4], command, words, codes)) {
            return 2;
        }
    }
    return 0;
}
