// Model files: what the loader refuses, and why and where it says so; what
// it accepts; and that writing and reading give back the same table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "file_contents.h"
#include "model.h"
#include "model_check.h"
#include "model_fit.h"
#include "program_runner.h"

namespace wordcode {
namespace {

// Exercises the reading and writing of model files, partly by calling the parser and writer
// directly and partly by running the wordcode program. The bad files mostly come from one good
// text, the built-in model written out: it is split into lines, edited and joined again, so such a
// case differs from a valid file by its edit alone. That list feeds both the parser test and the
// test of the commands, which therefore expect the same line and reason. The later tests compare
// tables byte for byte after a round trip, decode codes of older models, and look at how a model's
// name is told from a file's.
const std::string kBuiltInText = modelFileText(Model::builtIn(), {"a comment"});

// The built-in model's file with one edit. Line 1 is the comment, 2 the
// trained-on line, 3 the fingerprint, 4 the header, 5 row 0 ... 46 row 41.
std::vector<std::string> builtInLines() {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each turn takes the text up to the next LF and starts again one past it. Text after the last
    // LF would be dropped, so the split is complete because the written model ends with a newline.
    for (std::size_t end; (end = kBuiltInText.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(kBuiltInText.substr(start, end - start));
    }
    return lines;
}

// Puts an LF after the last line too, so joining unedited lines gives back kBuiltInText exactly;
// no lines give an empty text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::string edited(const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> lines = builtInLines();
    edit(lines);
    return joined(lines);
}

// Replaces the entry-th "SYMBOL:WEIGHT" of a row's line.
void setEntry(std::string& line, unsigned entry, const std::string& text) {
    // Entry 0 starts the line, and each step moves one past the next space. The line must hold the
    // entry asked for: after the last space find gives npos, and npos + 1 wraps to 0, back at the
    // first entry.
    std::size_t start = 0;
    for (unsigned i = 0; i < entry; ++i) {
        start = line.find(' ', start) + 1;
    }
    // The last entry has no space after it, so its replacement runs to the end of the line. The
    // text goes in as it is, spaces included: " w:841" as entry 3 leaves two spaces in a row and
    // so an empty entry.
    const std::size_t end = line.find(' ', start);
    line.replace(start, end == std::string::npos ? std::string::npos : end - start, text);
}

// Finds the entry by the same walk as setEntry and returns a copy, which stays good when the line
// is changed. For the last entry the length comes from npos, and substr cuts it at the end of the
// line.
std::string entryOf(const std::string& line, unsigned entry) {
    std::size_t start = 0;
    for (unsigned i = 0; i < entry; ++i) {
        start = line.find(' ', start) + 1;
    }
    return line.substr(start, line.find(' ', start) - start);
}

// Row r's line in builtInLines().
std::string& row(std::vector<std::string>& lines, unsigned r) {
    return lines[4 + r];
}

// The reason is compared whole, without the file's name and line, which the tests put in front
// themselves. A change of wording in the loader therefore has to be made here too.
struct BadFile {
    const char* name;
    std::string text;
    unsigned line;  // 0: the message names no line
    const char* reason;
};

std::vector<BadFile> badFiles() {
    return {
        {"an empty file", "", 0, "empty"},
        {"comments and blank lines only", "# a model?\n\n   \n", 0,
         "no model in it, only comments and blank lines"},
        {"no header", edited([](auto& lines) { lines.erase(lines.begin() + 3); }), 4,
         "not a model file: the first line that is not blank or a comment must be "
         "\"wordcode-model 1\""},
        {"a later version", edited([](auto& lines) { lines[3] = "wordcode-model 2"; }), 4,
         "not a version of the model file that this wordcode reads (it reads "
         "\"wordcode-model 1\")"},
        {"a row missing", edited([](auto& lines) { lines.pop_back(); }), 45,
         "the file ends before row 41 ('z'): a model has 42 rows"},
        {"a row too many", edited([](auto& lines) { lines.push_back(lines.back()); }), 47,
         "more than 42 rows"},
        {"43 entries", edited([](auto& lines) { row(lines, 6) += " a:5"; }), 11,
         "row 6 ('0'): more than 42 entries"},
        {"a trailing space", edited([](auto& lines) { row(lines, 6) += " "; }), 11,
         "row 6 ('0'): a trailing space after entry 41"},
        {"trailing spaces after 41 entries", edited([](auto& lines) {
             // Two spaces take the place of the last entry and its separator, leaving entries 0 to
             // 40. The fault is then the space after entry 40, not an empty entry 41.
             std::string& line = row(lines, 6);
             line.replace(line.rfind(' '), std::string::npos, "  ");
         }),
         11, "row 6 ('0'): a trailing space after entry 40"},
        {"41 entries", edited([](auto& lines) {
             // The separator goes with the last entry. Were it left, the row would end in a space
             // and be refused for that instead of for its count.
             std::string& line = row(lines, 6);
             line.erase(line.rfind(' '));
         }),
         11, "row 6 ('0'): 41 entries, a row has 42"},
        {"two spaces between entries",
         edited([](auto& lines) { setEntry(row(lines, 1), 3, " w:841"); }), 6,
         "row 1 ('!'), entry 3: empty: entries are separated by one space"},
        {"a weight out of range",
         edited([](auto& lines) { setEntry(row(lines, 16), 9, "c:30000"); }), 21,
         "row 16 ('a'), entry 9: invariant 4 (weight bounds): weight 30000 outside 2 to 27541"},
        {"a weight past 16 bits",
         edited([](auto& lines) { setEntry(row(lines, 16), 9, "c:65536"); }), 21,
         "row 16 ('a'), entry 9: the weight is not a decimal number from 0 to 65535"},
        {"a weight of the space changed",
         edited([](auto& lines) { setEntry(row(lines, 20), 0, "_:418"); }), 25,
         "row 20 ('e'), entry 0: fixed part: the space weighs 418 where the built-in table has "
         "417"},
        {"a weight of row 0 changed",
         edited([](auto& lines) { setEntry(row(lines, 0), 1, "s:3319"); }), 5,
         "row 0 (the space), entry 1: fixed part: weight 3319 where the built-in table has 3318"},
        {"two entries swapped", edited([](auto& lines) {
             // Both entries are copied before either is written, since the first setEntry
             // overwrites one of them. Symbols move with their weights, and the fault names entry
             // 2, the first of the two places that differ.
             std::string& line = row(lines, 29);
             const std::string second = entryOf(line, 2);
             const std::string third = entryOf(line, 3);
             setEntry(line, 2, third);
             setEntry(line, 3, second);
         }),
         34, "row 29 ('n'), entry 2: fixed part: 'e' where the built-in table has 'd'"},
        {"a symbol twice", edited([](auto& lines) { setEntry(row(lines, 7), 5, "2:100"); }), 12,
         "row 7 ('1'), entry 5: invariant 1 (permutation): '2' appears twice"},
        {"not a symbol", edited([](auto& lines) { setEntry(row(lines, 7), 5, "A:100"); }), 12,
         "row 7 ('1'), entry 5: 'A' is not a symbol (the space is written _)"},
        {"not a number", edited([](auto& lines) { setEntry(row(lines, 39), 12, "w:12x"); }), 44,
         "row 39 ('x'), entry 12: the weight is not a decimal number from 0 to 65535"},
        {"no colon", edited([](auto& lines) { setEntry(row(lines, 39), 12, "w12"); }), 44,
         "row 39 ('x'), entry 12: not SYMBOL:WEIGHT"},
        {"the order broken by a weight",
         edited([](auto& lines) { setEntry(row(lines, 16), 2, "n:27000"); }), 21,
         "row 16 ('a'), entry 2: invariant 5 (decreasing order): probability exceeds that of "
         "entry 1 by more than 0.2 %"},
    };
}

TEST(ModelFile, RefusesEveryBadFileNamingItsLineAndFault) {
    for (const BadFile& bad : badFiles()) {
        const ModelFileResult result = parseModelFile(bad.text, "my.model");
        EXPECT_FALSE(result.model) << bad.name;
        EXPECT_EQ(result.error.line, bad.line) << bad.name;
        EXPECT_EQ(result.error.reason, bad.reason) << bad.name;
        const std::string where = bad.line == 0 ? "" : ":" + std::to_string(bad.line);
        EXPECT_EQ(result.error.message(), "my.model" + where + ": " + bad.reason) << bad.name;
    }
}

// Every command that codes refuses a bad model file before any output: a
// bad table would give codes that nobody can decode.
TEST(ModelFile, EveryCommandStopsOnABadModelWithNothingWritten) {
    const std::string path = testing::TempDir() + "bad.model";
    // The commands that take --model, the same six as in the help test below; a new one belongs in
    // both lists.
    const std::vector<std::vector<std::string>> commands = {
        {"encode", "apple"},
        {"decode", "3095A6C2"},
        {"check", "apple"},
        {"stats", FRUIT_WORDS_PATH},
        {"collisions", FRUIT_WORDS_PATH},
        {"sweep", "--first", "0", "--last", "FF"}};
    for (const BadFile& bad : badFiles()) {
        writeFile(path, bad.text);
        const std::string where = bad.line == 0 ? "" : ":" + std::to_string(bad.line);
        const std::string message = "wordcode: " + path + where + ": " + bad.reason + "\n";
        // Taken by value because the insert changes it, while the list must stay as written for
        // the next bad file. The option goes in after the command, giving encode --model PATH
        // apple, so arguments[0] still names the command in a failure.
        for (std::vector<std::string> arguments : commands) {
            arguments.insert(arguments.begin() + 1, {"--model", path});
            const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
            EXPECT_EQ(run.status, 2) << bad.name << ": " << arguments[0];
            EXPECT_EQ(run.out, "") << bad.name << ": " << arguments[0];
            EXPECT_EQ(run.err, message) << bad.name << ": " << arguments[0];
        }
        // This command takes the file as a plain argument, not through --model, so it has a run of
        // its own.
        const ProgramRun model = runProgram(WORDCODE_PATH, {"model", path});
        EXPECT_EQ(model.status, 2) << bad.name;
        EXPECT_EQ(model.out, "") << bad.name;
        EXPECT_EQ(model.err, message) << bad.name;
    }
    const ProgramRun missing =
        runProgram(WORDCODE_PATH, {"encode", "--model", path + ".missing", "apple"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "wordcode: " + path + ".missing: No such file or directory\n");
    // A directory can be named like a file but not read like one, so the error comes from the
    // reading. Just that part of the message is looked for.
    const ProgramRun directory =
        runProgram(WORDCODE_PATH, {"encode", "--model", testing::TempDir(), "apple"});
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.err.find("read error: Is a directory"), std::string::npos);
}

TEST(ModelFile, AcceptsCommentsBlankLinesCrlfAndAByteOrderMark) {
    std::string text = "\xEF\xBB\xBF# made by hand\r\n\r\n# trained on: names.txt\r\n";
    // A line holding a lone tab follows each line of the model, so blank lines must be skipped
    // between rows as well as before the header.
    for (const std::string& line : builtInLines()) {
        text += line + "\r\n\t\r\n";
    }
    text += "# trained on: more names.txt";  // a last line without its newline
    const ModelFileResult result = parseModelFile(text, "crlf.model");
    ASSERT_TRUE(result.model) << result.error.message();
    EXPECT_EQ(std::memcmp(&result.model->table(), &kContextModel, sizeof kContextModel), 0);
    // The names come in file order from three places: above the header, the built-in text's own
    // line, and below the last row. The plain comments give no name.
    EXPECT_EQ(result.model->trainedOn(),
              (std::vector<std::string>{"names.txt", "/usr/share/dict/american-english",
                                        "more names.txt"}));
}

// Random tables that hold the invariants and the layout: the no-data table
// with weights moved within what the check allows.
void randomTable(std::mt19937& random, ModelTable& table) {
    // Row 0 and the space at entry 0 keep the weights they are filled with, because the loader
    // holds them to the built-in table, as the bad files show. Entries from 40 on are left alone
    // too.
    tools::fillNoDataTable(table);
    for (unsigned r = 1; r < kSymbolCount; ++r) {
        for (unsigned j = 1; j < 40; ++j) {
            const std::uint16_t before = table[r][j].weight;
            table[r][j].weight = static_cast<std::uint16_t>(
                std::uniform_int_distribution<unsigned>(kMinWeight, kMaxWeight)(random));
            // A result here means a fault, and the old weight goes back. The table thus passes the
            // check again before the next entry is tried, and still does at the end.
            if (checkTable(table)) {
                table[r][j].weight = before;
            }
        }
    }
}

TEST(ModelFile, WrittenAndReadBackIsTheSameTableAndFingerprint) {
    // A fixed seed, so that a failing trial can be repeated.
    std::mt19937 random(7);
    static ModelTable table;
    for (int trial = 0; trial < 5; ++trial) {
        randomTable(random, table);
        // An LF written as it is would end the comment and leave "two" as a line of the model, so
        // it has to come back as a question mark.
        const auto model = Model::fromTable(table, {"list one", "list\ntwo"});
        ASSERT_TRUE(model);
        const ModelFileResult back = parseModelFile(modelFileText(*model, {"x", ""}), "t.model");
        ASSERT_TRUE(back.model) << back.error.message();
        EXPECT_EQ(std::memcmp(&back.model->table(), &table, sizeof table), 0);
        EXPECT_EQ(back.model->fingerprint(), model->fingerprint());
        // A name stays on its line.
        EXPECT_EQ(back.model->trainedOn(), (std::vector<std::string>{"list one", "list?two"}));
    }
}

// Comments stay valid UTF-8 on their lines, and however many lists a table
// was trained on, the file stays far below what the loader takes.
TEST(ModelFile, CommentsStayOnTheirLinesAndWithinBounds) {
    // A bad byte gives one question mark, so \xFF\xC3 gives two, while a well-formed character
    // that is not shown gives one for all its bytes: three for U+202E, two for U+0085. A backslash
    // is replaced at the end of a name but kept inside it.
    const struct {
        std::string name;
        std::string shown;
    } names[] = {{"plain.txt", "plain.txt"},
                 {"tab\there", "tab?here"},
                 {"caf\xC3\xA9", "caf\xC3\xA9"},
                 {"bad\xFF\xC3", "bad??"},
                 {"\xE2\x80\xAEtxt.exe", "?txt.exe"},
                 {"C1 \xC2\x85", "C1 ?"},
                 {"ends\\", "ends?"},
                 {"in\\side", "in\\side"}};
    std::vector<std::string> many;
    for (const auto& entry : names) {
        many.push_back(entry.name);
    }
    // The 8 names above and 142 long ones make 150. The file names the first 100 and counts the
    // other 50 in a comment, which must not be read back as a name.
    while (many.size() < 150) {
        many.push_back(std::string(5000, 'x'));
    }
    const auto model = Model::fromTable(kContextModel, many);
    ASSERT_TRUE(model);
    const std::string text = modelFileText(*model, {});
    EXPECT_LT(text.size(), std::size_t{1} << 20);
    EXPECT_NE(text.find("\n# and 50 more lists\n"), std::string::npos);
    const ModelFileResult back = parseModelFile(text, "many.model");
    ASSERT_TRUE(back.model) << back.error.message();
    ASSERT_EQ(back.model->trainedOn().size(), 100U);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(back.model->trainedOn()[i], names[i].shown) << names[i].name;
    }
    // The last name kept, cut from 5000 bytes to 4096.
    EXPECT_EQ(back.model->trainedOn()[99], std::string(4096, 'x'));
}

TEST(ModelFile, TheModelsOfEarlierVersionsStillDecodeTheirCodes) {
    struct Case {
        const char* path;
        const char* fingerprint;
        std::vector<std::string> codes;  // of apple, a and rosalind, as that version printed them
    };
    // The code of "a" is the same under both models, but those of apple and rosalind differ, so
    // these two show which table was used.
    const Case cases[] = {
        {REPO_ROOT "/models/american-english-0.1.model",
         "D2177658",
         {"3095A6C2", "297CC832", "ABCBFC74"}},
        {REPO_ROOT "/models/american-english-0.2.model",
         "28C17273",
         {"307F48C2", "297CC832", "ABC3A708"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ModelFileResult old = loadModelFile(c.path);
        ASSERT_TRUE(old.model) << old.error.message();
        EXPECT_EQ(fingerprintText(old.model->fingerprint()), c.fingerprint);
        // Guards against an old file that holds the built-in table, with which the decoding below
        // would prove nothing about older models.
        EXPECT_NE(old.model->fingerprint(), Model::builtIn().fingerprint());
        // The model stands at index 2, where the second run puts the name in place of the path.
        // stem() drops just the last extension, so the 0.1 in the name stays.
        std::vector<std::string> arguments = {"decode", "--model", c.path};
        arguments.insert(arguments.end(), c.codes.begin(), c.codes.end());
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(run.out, "apple\na\nrosalind\n");
        EXPECT_EQ(run.status, 0);
        // and by the shipped model's name, built into the program
        arguments[2] = std::filesystem::path(c.path).stem().string();
        const ProgramRun byName = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(byName.out, "apple\na\nrosalind\n") << byName.err;
        EXPECT_EQ(byName.status, 0);
    }
}

// A shipped model's name means the shipped model wherever the program
// runs, even beside a file of that name, which is ./NAME; a bare name that
// is neither says which names there are.
TEST(ModelFile, AShippedModelsNameMeansItBesideAFileOfThatName) {
    const std::string directory = testing::TempDir() + "/own-models";
    std::filesystem::create_directories(directory);
    // The file is no model on purpose: if the program read it for the bare name, the decode would
    // fail instead of printing apple.
    writeFile(directory + "/american-english-0.2", "not a model\n");
    // The cd happens in the child shell, so the test's own directory stays as it was. exec puts
    // the program in the shell's place, and the quotes keep a path with spaces in one piece.
    const std::string inDirectory = "cd '" + directory + "' && exec '" WORDCODE_PATH "' ";
    const ProgramRun shipped =
        runProgram("/bin/sh", {"-c", inDirectory + "decode --model american-english-0.2 307F48C2"});
    EXPECT_EQ(shipped.out, "apple\n") << shipped.err;
    EXPECT_EQ(shipped.status, 0);
    const ProgramRun own = runProgram(
        "/bin/sh", {"-c", inDirectory + "decode --model ./american-english-0.2 307F48C2"});
    EXPECT_EQ(own.out, "");
    EXPECT_NE(own.err.find("american-english-0.2:1: not a model file"), std::string::npos)
        << own.err;
    EXPECT_EQ(own.status, 2);
    const ProgramRun unknown =
        runProgram("/bin/sh", {"-c", inDirectory + "decode --model american-english-0.9 307F48C2"});
    EXPECT_EQ(unknown.out, "");
    // The shipped names are written out here, so shipping another model changes this text.
    EXPECT_NE(
        unknown.err.find("wordcode: american-english-0.9: No such file or directory (nor the "
                         "name of a shipped model: american-english-0.1, american-english-0.2, "
                         "american-english-0.3)"),
        std::string::npos)
        << unknown.err;
    EXPECT_EQ(unknown.status, 2);
}

// Each --help of --model says so too: the shipped name first, each of them
// named, and a file of such a name as ./NAME.
TEST(ModelFile, HelpSaysAShippedModelsNameComesFirst) {
    std::vector<std::string> names;
    // The names are read from the source tree, so a newly shipped model must appear in the help
    // without an edit here. The order of a directory is not fixed, hence the search for one name
    // at a time.
    for (const auto& entry : std::filesystem::directory_iterator(REPO_ROOT "/models")) {
        if (entry.path().extension() == ".model") {
            names.push_back(entry.path().stem().string());
        }
    }
    // With no names the loops below would pass without checking anything.
    ASSERT_FALSE(names.empty());
    const std::string namesBefore = "Code with the table of the shipped model of this name (";
    const std::string namesAfter =
        ") or else of this model file (./NAME for a file of such a name), not the built-in one";
    for (const char* command : {"encode", "decode", "check", "collisions", "stats", "sweep"}) {
        SCOPED_TRACE(command);
        const ProgramRun help = runProgram(WORDCODE_PATH, {command, "--help"});
        EXPECT_EQ(help.status, 0);
        const std::size_t option = help.out.find("--model FILE");
        ASSERT_NE(option, std::string::npos) << help.out;
        // The option's description must stay on one line, since the text is cut at the next LF.
        // Names are then looked for between the two fixed phrases, so one elsewhere in the help
        // does not count.
        const std::string line = help.out.substr(option, help.out.find('\n', option) - option);
        const std::size_t from = line.find(namesBefore);
        const std::size_t to = line.find(namesAfter);
        ASSERT_NE(from, std::string::npos) << line;
        ASSERT_NE(to, std::string::npos) << line;
        const std::string shown =
            line.substr(from + namesBefore.size(), to - from - namesBefore.size());
        for (const std::string& name : names) {
            EXPECT_NE(shown.find(name), std::string::npos) << name << " in " << line;
        }
    }
    const ProgramRun model = runProgram(WORDCODE_PATH, {"model", "--help"});
    for (const std::string& name : names) {
        EXPECT_NE(model.out.find(name), std::string::npos) << name << " in " << model.out;
    }
    EXPECT_NE(model.out.find("or else this model file (./NAME"), std::string::npos) << model.out;
}

// The built-in table is frozen: it ships as the model of 0.3, the version
// that first had it, and a change of either is a change of every code.
TEST(ModelFile, TheBuiltInTableShipsAsTheModelOf03) {
    const ModelFileResult shipped = loadModelFile(REPO_ROOT "/models/american-english-0.3.model");
    ASSERT_TRUE(shipped.model) << shipped.error.message();
    // The fingerprint is also pinned as a literal: if the file and the built-in table were changed
    // together they would still agree with each other, but not with this.
    EXPECT_EQ(fingerprintText(shipped.model->fingerprint()), "19094809");
    EXPECT_EQ(fingerprintText(Model::builtIn().fingerprint()), "19094809");
    // Entry by entry, bytes and all: the entries are packed, three bytes each.
    EXPECT_EQ(std::memcmp(&shipped.model->table(), &kContextModel, sizeof(ContextTable)), 0);
}

}  // namespace
}  // namespace wordcode
