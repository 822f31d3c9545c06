// The CLI's own logic: code parsing, line reading, the bits figure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>

#include "display_columns.h"
#include "file_contents.h"
#include "hex_code.h"
#include "item_source.h"
#include "library_names.h"
#include "line_ending_cases.h"
#include "line_reader.h"
#include "progress_line.h"
#include "shown_text.h"
#include "word_analysis.h"

namespace wordcode::cli {
namespace {

TEST(HexCode, ParsesOneToEightDigitsWithAnOptionalPrefix) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> code;
    };
    const Case cases[] = {
        {"0", 0u},
        {"297CC832", 0x297CC832u},
        {"297cc832", 0x297CC832u},
        {"0x297cC832", 0x297CC832u},
        {"0XFFFFFFFF", 0xFFFFFFFFu},
        {"00000001", 1u},
        {"40000", 0x40000u},
        {"0x0", 0u},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"123456789", std::nullopt},
        {"0x123456789", std::nullopt},
        {"g", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"0x-1", std::nullopt},
        {"x1", std::nullopt},
        {"00x1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCode(c.text), c.code) << '"' << c.text << '"';
    }
    char text[8];
    for (std::uint32_t code : {0u, 1u, 0x297CC832u, 0xFFFFFFFFu, 0xABCDEF01u}) {
        formatCode(code, text);
        EXPECT_EQ(parseCode(std::string_view(text, 8)), code);
    }
    formatCode(0x00abcdefu, text);
    EXPECT_EQ(std::string(text, 8), "00ABCDEF");
}

// A progress line is cut to the terminal's columns by what each character
// takes on screen, and never inside a UTF-8 character.
TEST(ProgressLine, IsCutToTheColumnsNeverInsideACharacter) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string cut;
        std::size_t textColumns;  // of the whole text
    };
    const std::string e = "\xC3\xA9";             // U+00E9, one column
    const std::string han = "\xE6\x97\xA5";       // U+65E5, two columns
    const std::string acute = "\xCC\x81";         // U+0301, combining: none
    const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, two columns
    const Case cases[] = {
        {"wordcode: train", 80, "wordcode: train", 15},
        {"wordcode: train", 8, "wordcode", 15},
        {"wordcode: train", 0, "", 15},
        {"", 5, "", 0},
        {"caf" + e + "s", 4, "caf" + e, 5},
        {"caf" + e, 3, "caf", 4},
        {han + han + "x", 3, han, 5},
        {han + han + "x", 4, han + han, 5},
        {"e" + acute + "x", 1, "e" + acute, 2},
        {face + "!", 1, "", 3},
        {"a\xFF"
         "b",
         2, "a\xFF", 3},                 // a stray byte takes a column
        {"ab\xE6\x97", 3, "ab\xE6", 4},  // a cut-off character: two stray bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToColumns(c.text, c.columns), c.cut) << c.text << " at " << c.columns;
        EXPECT_EQ(displayColumns(c.text), c.textColumns) << c.text;
    }
    // Property: the cut is a start of the text, fits, and is the longest that does.
    std::mt19937 random(7);
    const std::string pieces[] = {"a", " ", e, han, acute, face, "\xFF"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int k = static_cast<int>(random() % 12); k > 0; --k) {
            text += pieces[random() % std::size(pieces)];
        }
        const std::size_t columns = random() % 16;
        const std::string_view cut = cutToColumns(text, columns);
        ASSERT_EQ(text.substr(0, cut.size()), cut);
        ASSERT_LE(displayColumns(cut), columns) << text;
        if (cut.size() < text.size()) {
            std::size_t next = cut.size() + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
                ++next;
            }
            ASSERT_GT(displayColumns(text.substr(0, next)), columns) << text;
        }
    }
}

// The names the libraries export, as the build listed them: sorted for the
// lookup, each once, each a name a table could take, and found again.
TEST(LibraryNames, AreSortedAndFoundWithTheLibraryThatExportsThem) {
    ASSERT_GT(tools::kExportedNameCount, 0U);
    EXPECT_EQ(tools::kExportedNames[tools::kExportedNameCount].name, nullptr);
    std::size_t libraries = 0;
    while (tools::kExportingLibraries[libraries] != nullptr) {
        ++libraries;
    }
    for (std::size_t i = 0; i < tools::kExportedNameCount; ++i) {
        const tools::ExportedName& entry = tools::kExportedNames[i];
        const std::string_view name = entry.name;
        ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(name[0]))) << name;
        if (i > 0) {
            ASSERT_LT(std::string_view(tools::kExportedNames[i - 1].name), name);
        }
        ASSERT_LT(entry.library, libraries) << name;
        ASSERT_STREQ(tools::libraryExporting(name), tools::kExportingLibraries[entry.library]);
    }
    // The names the faults were found with, each from its own library.
    for (const char* name : {"printf", "abort", "malloc", "read", "environ"}) {
        ASSERT_NE(tools::libraryExporting(name), nullptr) << name;
        EXPECT_STREQ(tools::libraryExporting(name), "the C library (libc.so.6)") << name;
    }
    EXPECT_STREQ(tools::libraryExporting("cosh"), "the maths library (libm.so.6)");
    for (const char* name : {"", "kTrainedModel", "printf_", "Printf", "wordcode"}) {
        EXPECT_EQ(tools::libraryExporting(name), nullptr) << name;
    }
    // wordcode's own, from each library and extension this build makes.
    EXPECT_STREQ(tools::libraryExporting("wordcode_version"),
                 "wordcode's static library (libwordcode.a)");
    if (WORDCODE_SQLITE_EXTENSION_BUILT) {
        EXPECT_STREQ(tools::libraryExporting("sqlite3_wordcode_init"),
                     "wordcode's SQLite extension (wordcode.so)");
    }
    if (WORDCODE_POSTGRESQL_EXTENSION_BUILT) {
        EXPECT_STREQ(tools::libraryExporting("Pg_magic_func"),
                     "wordcode's PostgreSQL extension (wordcode.so)");
        EXPECT_STREQ(tools::libraryExporting("pg_finfo_wordcode_pg_encode"),
                     "wordcode's PostgreSQL extension (wordcode.so)");
    }
}

// The prefixes of wordcode's own names hold whatever this build made.
TEST(LibraryNames, WordcodesOwnPrefixesBeginOnlyItsNames) {
    const std::pair<const char*, const char*> names[] = {
        {"wordcode_version", "wordcode_"},
        {"wordcode_", "wordcode_"},
        {"wordcode_later", "wordcode_"},
        {"sqlite3_wordcode_init", "sqlite3_wordcode"},
        {"sqlite3_wordcode", "sqlite3_wordcode"},
        {"pg_finfo_wordcode_pg_hex", "pg_finfo_wordcode"},
        {"wordcode", nullptr},
        {"wordcodeTable", nullptr},
        {"Wordcode_version", nullptr},
        {"my_wordcode_version", nullptr},
        {"sqlite3_word", nullptr},
        {"sqlite3_open", nullptr},
        {"pg_finfo_other", nullptr},
        {"Pg_magic_func", nullptr},
    };
    for (const auto& [name, prefix] : names) {
        const char* found = tools::wordcodePrefixOf(name);
        if (prefix == nullptr) {
            EXPECT_EQ(found, nullptr) << name;
        } else {
            EXPECT_STREQ(found, prefix) << name;
        }
    }
}

// Feeds the input through a pipe in pieces of the given size, so that
// lines split across reads.
std::vector<std::pair<LineReader::Status, std::string>> readAll(const std::string& input,
                                                                std::size_t piece) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < input.size(); at += piece) {
            const std::size_t size = std::min(piece, input.size() - at);
            EXPECT_EQ(write(fds[1], input.data() + at, size), static_cast<ssize_t>(size));
        }
        close(fds[1]);
    });
    LineReader reader(fds[0]);
    std::vector<std::pair<LineReader::Status, std::string>> lines;
    std::string_view line;
    for (LineReader::Status status; (status = reader.next(line)) != LineReader::Status::End;) {
        lines.emplace_back(status, status == LineReader::Status::Line ? std::string(line) : "");
        EXPECT_EQ(reader.lineNumber(), lines.size());
    }
    writer.join();
    close(fds[0]);
    return lines;
}

TEST(LineReader, SplitsLinesWhateverTheReadsLookLike) {
    using S = LineReader::Status;
    const std::string tooLong(kMaxLineBytes + 1, 'y');
    const std::string longest(kMaxLineBytes, 'z');
    const std::string input = "one\r\ntwo\n\n\r\n" + tooLong + "\n" + longest + "\r\n" +
                              std::string("a\0b\n", 4) + "cr\rinside\nlast";
    const std::vector<std::pair<S, std::string>> expected = {
        {S::Line, "one"},  {S::Line, "two"},        {S::Line, ""},
        {S::Line, ""},     {S::TooLong, ""},        {S::Line, longest},
        {S::HoldsNul, ""}, {S::Line, "cr\rinside"}, {S::Line, "last"},
    };
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4097}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(readAll(input, piece), expected);
    }
    // A line far longer than any buffer is skipped, and the next one read.
    EXPECT_EQ(readAll(std::string(300000, 'w') + "\nok\n", 65536),
              (std::vector<std::pair<S, std::string>>{{S::TooLong, ""}, {S::Line, "ok"}}));
}

// Only LF and CRLF end a line, however the bytes arrive; a line too long is
// reported instead, its CR counted when no LF follows it.
TEST(LineReader, EndsLinesAtLfOrCrlfOnly) {
    using S = LineReader::Status;
    for (const LineEndingCase& c : lineEndingCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<S, std::string>> expected;
        for (const std::string& line : c.lines) {
            expected.emplace_back(line.size() > kMaxLineBytes ? std::pair{S::TooLong, std::string()}
                                                              : std::pair{S::Line, line});
        }
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(readAll(c.input, piece), expected);
        }
    }
}

// A byte-order mark is skipped at the very start, however the bytes
// arrive, and nowhere else; a mark cut short is a word's bytes.
TEST(LineReader, SkipsAByteOrderMarkAtTheStart) {
    using S = LineReader::Status;
    using Lines = std::vector<std::pair<S, std::string>>;
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(readAll("\xEF\xBB\xBF"
                          "a\n\xEF\xBB\xBF"
                          "b\n",
                          piece),
                  (Lines{{S::Line, "a"},
                         {S::Line,
                          "\xEF\xBB\xBF"
                          "b"}}));
        EXPECT_EQ(readAll("\xEF\xBB\xBF", piece), Lines{});
        EXPECT_EQ(readAll("\xEF\xBB\xBF\n", piece), (Lines{{S::Line, ""}}));
        EXPECT_EQ(readAll("\xEF\xBB", piece), (Lines{{S::Line, "\xEF\xBB"}}));
    }
}

// stats shows the share of a file read: the bytes up to the end of each
// line as it is handled, of the size of a regular file; no size for a pipe.
TEST(ReadProgress, FollowsTheLinesOfARegularFileOnly) {
    const std::string tooLong(kMaxLineBytes + 1, 'y');
    const std::string input = "\xEF\xBB\xBFone\r\ntwo\n\n" + tooLong + "\nlast";
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"one", 8}, {"two", 12}, {"", 13}, {"last", input.size()}};
    const std::string path = testing::TempDir() + "/progress.txt";
    writeFile(path, input);
    const auto read = [&](const std::string& from, std::uint64_t size) {
        ReadProgress progress;
        std::vector<std::pair<std::string, std::uint64_t>> seen;
        Problems problems;
        EXPECT_TRUE(forEachLineOfFile(
            from,
            [&](std::string_view line, const std::string&) {
                EXPECT_EQ(progress.size, size);
                seen.emplace_back(line, progress.done);
            },
            problems, &progress));
        EXPECT_TRUE(problems.any());  // the line too long
        EXPECT_EQ(seen, expected);
    };
    read(path, input.size());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(fds[1]);
    });
    read("/dev/fd/" + std::to_string(fds[0]), 0);
    writer.join();
    close(fds[0]);
}

TEST(ShownText, OneRuleForEachKindOfOutput) {
    struct Case {
        std::string bytes;
        std::string text;  // in text output
        std::string json;  // as a JSON string
        std::string message;
    };
    const Case cases[] = {
        {"apple", "apple", "\"apple\"", "\"apple\""},
        {"", "", "\"\"", "\"\""},
        {"x\x1b"
         "cy",
         "x?cy", "\"x\\u001bcy\"", "\"x\\x1Bcy\""},
        {"tab\there", "tab?here", "\"tab\\u0009here\"", "\"tab\\x09here\""},
        {"del\x7f", "del?", "\"del\\u007f\"", "\"del\\x7F\""},
        {"quote\"back\\", "quote\"back\\", "\"quote\\\"back\\\\\"", "\"quote\\\"back\\\\\""},
        {"Faberg\xC3\xA9", "Faberg\xC3\xA9", "\"Faberg\xC3\xA9\"", "\"Faberg\\xC3\\xA9\""},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\\xE2\\x82\\xAC\\xF0\\x9F\\x98\\x80\""},
        // Not UTF-8: a stray byte, a lead without its tail, an overlong
        // form, a surrogate, a C1 control.
        {"ab\xFF"
         "cd",
         "ab?cd", "\"ab\\ufffdcd\"", "\"ab\\xFFcd\""},
        {"\xC3", "?", "\"\\ufffd\"", "\"\\xC3\""},
        {"\xC0\xAF", "??", "\"\\ufffd\\ufffd\"", "\"\\xC0\\xAF\""},
        {"\xED\xA0\x80", "???", "\"\\ufffd\\ufffd\\ufffd\"", "\"\\xED\\xA0\\x80\""},
        {"\xC2\x85", "?", "\"\\u0085\"", "\"\\xC2\\x85\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(shownText(c.bytes), c.text);
        EXPECT_EQ(jsonString(c.bytes), c.json);
        EXPECT_EQ(quotedBytes(c.bytes), c.message);
    }
    EXPECT_EQ(displayColumns(shownText("Faberg\xC3\xA9")), 7U);
    // Written out rather than summed: g++ 12 at -m32 warns falsely on "x" + std::string.
    EXPECT_EQ(quotedBytes(std::string(50, 'q')), "\"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\"...");
    for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>>{
             {"words.txt", "words.txt"},
             {"/usr/share/dict/words", "/usr/share/dict/words"},
             {"", "\"\""},
             {"my words", "\"my words\""},
             {"a:1", "\"a:1\""},
             {std::string(60, 'n'), std::string(60, 'n')},
             {"a  b", "\"a  b\""}}) {
        EXPECT_EQ(shownName(name), shown);
    }
}

// The word ends with its last symbol that is not a space: bytes after it
// that normalise to the space are padding and cost the word nothing.
TEST(WordAnalysis, TrailingBytesOutsideTheAlphabetArePadding) {
    const WordCoder coder;
    const WordAnalyser analyser(coder, kContextModel);
    for (const auto& [word, trimmed] :
         std::vector<std::pair<std::string, std::string>>{{"Faberg\xC3\xA9", "faberg"},
                                                          {"a...", "a"},
                                                          {"abc  ", "abc"},
                                                          {"C++", "c"},
                                                          {"...", ""}}) {
        SCOPED_TRACE(word);
        const WordAnalysis analysis = analyser.analyse(word, true);
        EXPECT_EQ(analysis.bits, analyser.analyse(trimmed, false).bits);
        EXPECT_EQ(analysis.fits, analyser.analyse(trimmed, false).fits);
        for (std::size_t i = 0; i < analysis.symbols.size(); ++i) {
            EXPECT_EQ(analysis.symbols[i].padding, i >= trimmed.size()) << i;
        }
    }
}

// A word fits exactly when its bits are at most 32, and the figure shown
// for one that does not never reads 32.0 or less. The listed words run out
// with a width of 2, which the model would call room for one more likely
// symbol; the generated ones cover the rest.
TEST(WordAnalysis, AWordFitsExactlyWhenItsBitsAreAtMost32) {
    const WordCoder coder;
    const WordAnalyser analyser(coder, kContextModel);
    std::vector<std::string> words = {"uahqu", "varilsqu", "i7wqu", "nuq6h", "soo&&", "a", ""};
    std::mt19937 random(11);
    const std::string alphabet = std::string(kPunctSymbols) + kDigitSymbols + kLetterSymbols;
    for (int i = 0; i < 200000; ++i) {
        std::string word(1 + random() % 9, ' ');
        for (char& c : word) {
            c = alphabet[random() % alphabet.size()];
        }
        words.push_back(word);
    }
    for (const std::string& word : words) {
        const WordAnalysis analysis = analyser.analyse(word, false);
        ASSERT_EQ(analysis.fits, analysis.bits <= 32.0) << word << " " << analysis.bits;
        ASSERT_EQ(analysis.fits, shownTenths(analysis) <= 320) << word;
    }
}

TEST(WordAnalysis, BitsComeFromTheIntegerWalk) {
    WordCoder coder;
    coder.init();
    const WordAnalyser analyser(coder, kContextModel);
    // "a" leaves the width 228337476 after its one symbol.
    EXPECT_DOUBLE_EQ(analyser.analyse("a", false).bits, 32.0 - std::log2(228337476.0));
    EXPECT_EQ(analyser.analyse("", false).bits, 0.0);
    for (const char* word : {"apple", "zeus", "communication", "a", "ab!", "x", "Infrastructure"}) {
        SCOPED_TRACE(word);
        const WordAnalysis analysis = analyser.analyse(word, true);
        EXPECT_EQ(analysis.code, coder.encode(word));
        WalkStep steps[kLongestTextCapacity];
        const EncodeWalk walk = coder.encodeWalk(word, kContextModel, steps, kLongestTextCapacity);
        const std::size_t length = std::string(word).size();
        if (analysis.fits) {
            EXPECT_DOUBLE_EQ(analysis.bits,
                             32.0 - std::log2(static_cast<double>(steps[length - 1].width)));
            EXPECT_LE(analysis.bits, 32.0);
        } else {
            EXPECT_GT(analysis.bits, 32.0);
        }
        // One row per coded symbol, and per word symbol beyond them.
        EXPECT_EQ(analysis.symbols.size(), std::max<std::size_t>(walk.symbols, length));
        for (std::size_t i = 0; i < analysis.symbols.size() && i < walk.symbols; ++i) {
            EXPECT_EQ(analysis.symbols[i].entry, steps[i].entry);
            EXPECT_EQ(analysis.symbols[i].symbol, steps[i].symbol);
        }
        // The running total of the coded symbols ends at 32 bits.
        if (walk.width == 1) {
            EXPECT_NEAR(analysis.symbols[walk.symbols - 1].totalBits, 32.0, 1e-9);
        }
    }
}

}  // namespace
}  // namespace wordcode::cli
