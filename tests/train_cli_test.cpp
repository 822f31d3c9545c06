// wordcode train and the models it makes, end to end: bad options and
// lists leave nothing written; a trained model loads, fingerprints, gains
// on words it never saw, and every command codes with it as the definition
// does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "file_contents.h"
#include "model.h"
#include "program_runner.h"

namespace {

const std::string kWork = testing::TempDir() + "train_cli_";
constexpr const char* kSentinel = "sentinel\n";

// The tests run in parallel processes: each writes files of its own.
std::string outputPath() {
    return kWork + testing::UnitTest::GetInstance()->current_test_info()->name() + ".model";
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

struct BadTraining {
    const char* name;
    std::vector<std::string> arguments;  // after "train --output OUTPUT"
    std::string message;                 // standard error, exactly
};

std::vector<BadTraining> badTrainings() {
    const std::string help = "\nRun 'wordcode train --help' for usage.\n";
    const std::string missing = kWork + "missing.txt";
    const std::string empty = kWork + "empty.txt";
    writeFile(empty, "\n\r\n");
    writeFile(kWork + "one.txt", "pear\n");  // held out at 90 %
    return {
        {"no list", {}, "wordcode: train needs at least one word list" + help},
        {"a format that is not one",
         {"--format", "xml", FRUIT_WORDS_PATH},
         "wordcode: --format: \"xml\" is not model, cpp or hpp" + help},
        {"a name that is not a C++ name",
         {"--format", "cpp", "--name", "acme::1st", FRUIT_WORDS_PATH},
         "wordcode: --name: \"acme::1st\" is not a C++ name: identifiers (letters, digits, _) "
         "joined by ::" +
             help},
        {"too much held out",
         {"--held-out", "95", FRUIT_WORDS_PATH},
         "wordcode: --held-out: \"95\" is not a whole number from 0 to 90" + help},
        {"a share that is not a number",
         {"--held-out", "1/5", FRUIT_WORDS_PATH},
         "wordcode: --held-out: \"1/5\" is not a whole number from 0 to 90" + help},
        {"no threads",
         {"--threads", "0", FRUIT_WORDS_PATH},
         "wordcode: --threads: \"0\" is not a number from 1 to 1024" + help},
        {"a missing list after a good one",
         {FRUIT_WORDS_PATH, missing},
         "wordcode: " + missing + ": No such file or directory\n"},
        {"a list without words", {empty}, "wordcode: " + empty + ": no words\n"},
        {"a directory",
         {testing::TempDir()},
         "wordcode: " + testing::TempDir() + ": read error: Is a directory\n"},
        {"a name that is not plain",
         {kWork + "my:list"},
         "wordcode: \"" + kWork + "my:list\": No such file or directory\n"},
        {"a keyword for a name",
         {"--format", "cpp", "--name", "acme::class", FRUIT_WORDS_PATH},
         "wordcode: --name: \"acme::class\" is not a C++ name: \"class\" is a keyword" + help},
        {"a name taken",
         {"--format", "cpp", "--name", "main", FRUIT_WORDS_PATH},
         "wordcode: --name: \"main\" is not a name for a table: \"main\" is taken" + help},
        {"a name the header declares",
         {"--format", "cpp", "--name", "uint8_t", FRUIT_WORDS_PATH},
         "wordcode: --name: \"uint8_t\" is not a name for a table: \"uint8_t\" is taken" + help},
        {"a macro's name",
         {"--format", "cpp", "--name", "acme::NULL", FRUIT_WORDS_PATH},
         "wordcode: --name: \"acme::NULL\" is not a name for a table: \"NULL\" is written like "
         "a macro" +
             help},
        {"a name for a model file",
         {"--name", "kNames", FRUIT_WORDS_PATH},
         "wordcode: --name: only C++ source (--format cpp or hpp) names its table" + help},
        {"every word held out",
         {"--held-out", "90", kWork + "one.txt"},
         "wordcode: no words left to train on: all 1 are held out\n"},
    };
}

TEST(Train, BadOptionsAndListsLeaveTheOutputAsItWas) {
    const std::string output = outputPath();
    for (const BadTraining& bad : badTrainings()) {
        writeFile(output, kSentinel);
        std::vector<std::string> arguments = {"train", "--output", output};
        arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
        const ProgramRun run = runProgram(WORDCODE_PATH, arguments);
        EXPECT_EQ(run.status, 2) << bad.name;
        EXPECT_EQ(run.out, "") << bad.name;
        EXPECT_EQ(run.err, bad.message) << bad.name;
        EXPECT_EQ(readFile(output), kSentinel) << bad.name;
        EXPECT_FALSE(exists(output + ".tmp")) << bad.name;
    }
}

TEST(Train, AFailedWriteIsNeverSuccess) {
    const std::string output = outputPath();
    const ProgramRun toFull =
        runProgram(WORDCODE_PATH, {"train", FRUIT_WORDS_PATH}, "", {}, OutputTarget::Full);
    EXPECT_EQ(toFull.status, 2);
    EXPECT_NE(toFull.err.find("wordcode: standard output: write error: No space left on device"),
              std::string::npos)
        << toFull.err;
    // The report goes to standard output with --output; lost, it replaces nothing.
    writeFile(output, kSentinel);
    const ProgramRun reportLost = runProgram(
        WORDCODE_PATH, {"train", "--output", output, FRUIT_WORDS_PATH}, "", {}, OutputTarget::Full);
    EXPECT_EQ(reportLost.status, 2);
    EXPECT_EQ(readFile(output), kSentinel);
    // With standard output closed the output file must not take its place.
    std::remove(output.c_str());
    const ProgramRun closed =
        runProgram(WORDCODE_PATH, {"train", "--output", output, FRUIT_WORDS_PATH}, "", {},
                   OutputTarget::Closed);
    EXPECT_EQ(closed.status, 2);
    EXPECT_FALSE(exists(output));
    const std::string nowhere = kWork + "no-such-dir/out.model";
    const ProgramRun noDirectory =
        runProgram(WORDCODE_PATH, {"train", "--output", nowhere, FRUIT_WORDS_PATH});
    EXPECT_EQ(noDirectory.status, 2);
    EXPECT_EQ(noDirectory.err,
              "wordcode: " + nowhere + ": cannot write: No such file or directory\n");
    EXPECT_EQ(noDirectory.out, "");  // known before training: no report
    const ProgramRun emptyName =
        runProgram(WORDCODE_PATH, {"train", "--output", "", FRUIT_WORDS_PATH});
    EXPECT_EQ(emptyName.status, 2);
    EXPECT_EQ(emptyName.err,
              "wordcode: --output: an empty file name\nRun 'wordcode train --help' for usage.\n");
}

// The output is replaced as a whole and only it: a file that happens to
// bear a temporary-looking name is left alone, a symbolic link keeps
// pointing at the file it names, the mode stays, and a file that is not a
// regular one (here a FIFO) is written, never replaced.
TEST(Train, TheOutputIsReplacedAsAWholeAndNothingElseIs) {
    const std::string target = kWork + "target.model";
    const std::string link = kWork + "link.model";
    writeFile(target, kSentinel);
    chmod(target.c_str(), 0640);
    writeFile(target + ".tmp", kSentinel);
    std::remove(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ProgramRun run = runProgram(WORDCODE_PATH, {"train", "--output", link, FRUIT_WORDS_PATH});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat linkStatus {};
    ASSERT_EQ(lstat(link.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    struct stat targetStatus {};
    ASSERT_EQ(stat(target.c_str(), &targetStatus), 0);
    EXPECT_EQ(targetStatus.st_mode & 07777, 0640U);
    EXPECT_TRUE(wordcode::loadModelFile(target).model);
    EXPECT_EQ(readFile(target + ".tmp"), kSentinel);
    // A dangling link gets its file made, and stays a link.
    const std::string dangling = kWork + "dangling.model";
    const std::string made = kWork + "made.model";
    std::remove(dangling.c_str());
    std::remove(made.c_str());
    ASSERT_EQ(symlink(made.c_str(), dangling.c_str()), 0);
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"train", "--output", dangling, FRUIT_WORDS_PATH}).status,
              0);
    ASSERT_EQ(lstat(dangling.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    EXPECT_TRUE(wordcode::loadModelFile(made).model);

    const std::string fifo = kWork + "fifo.model";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    StartedProgram trainer =
        startProgram(WORDCODE_PATH, {"train", "--output", fifo, FRUIT_WORDS_PATH});
    const std::string written = readFile(fifo);  // blocks until the trainer writes and closes it
    const ProgramRun finished = finishProgram(trainer);
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_TRUE(wordcode::parseModelFile(written, "fifo").model);
    struct stat fifoStatus {};
    ASSERT_EQ(stat(fifo.c_str(), &fifoStatus), 0);
    EXPECT_TRUE(S_ISFIFO(fifoStatus.st_mode));
}

// A faulty line is reported as every command reports one, the table is
// made of the rest, and the status says that input was bad.
TEST(Train, FaultyLinesAreReportedAndSkipped) {
    const std::string list = kWork + "faulty.txt";
    writeFile(list, std::string("\xEF\xBB\xBF") + "apple\n" + std::string(5000, 'x') +
                        std::string("\nba\0d\npear\n", 11));
    const ProgramRun run = runProgram(WORDCODE_PATH, {"train", "--held-out", "0", "--json", list});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('{')),
              "wordcode: " + list + ":2: longer than 4096 bytes; skipped\nwordcode: " + list +
                  ":3: holds a NUL byte; skipped\n");
    EXPECT_NE(run.err.find("\"unique_words\": 2,"), std::string::npos) << run.err;
    EXPECT_TRUE(wordcode::parseModelFile(run.out, "faulty").model);
}

// Without --output the model is standard output, byte for byte what
// --output writes, and the report goes to standard error; the number of
// threads changes nothing.
TEST(Train, TheModelIsTheSameWhereverItGoesAndOnAnyNumberOfThreads) {
    const std::string output = outputPath();
    const ProgramRun toStdout =
        runProgram(WORDCODE_PATH, {"train", "--threads", "1", FRUIT_WORDS_PATH});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_NE(toStdout.err.find("unique words:   8\n"), std::string::npos) << toStdout.err;
    const ProgramRun toFile = runProgram(
        WORDCODE_PATH, {"train", "--threads", "3", "--output", output, FRUIT_WORDS_PATH});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(readFile(output), toStdout.out);
    EXPECT_EQ(toFile.out, toStdout.err);
    const wordcode::ModelFileResult loaded = wordcode::loadModelFile(output);
    ASSERT_TRUE(loaded.model) << loaded.error.message();
    const std::string fingerprint = wordcode::fingerprintText(loaded.model->fingerprint());
    EXPECT_NE(toFile.out.find("fingerprint:    " + fingerprint + "\n"), std::string::npos);
    EXPECT_EQ(loaded.model->trainedOn(), (std::vector<std::string>{FRUIT_WORDS_PATH}));

    const ProgramRun model = runProgram(WORDCODE_PATH, {"model", "--json", output});
    EXPECT_EQ(model.status, 0);
    EXPECT_EQ(model.out, "{\"fingerprint\": \"" + fingerprint +
                             "\", \"builtin\": false, \"file\": \"" + output +
                             "\", \"trained_on\": [\"" FRUIT_WORDS_PATH
                             "\"], \"invariants_hold\": true}\n");
}

// The built-in table exported and read back is the built-in table.
// "-" is standard input as a list and standard output as the output.
TEST(Train, ADashIsStandardInputAndOutput) {
    const ProgramRun run = runProgram(
        WORDCODE_PATH, {"train", "--output", "-", "--held-out", "0", "-"}, "apple\npear\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("unique words:   2\n"), std::string::npos) << run.err;
    EXPECT_TRUE(wordcode::parseModelFile(run.out, "stdout").model);
}

TEST(Train, ShowExportsATableThatLoadsBackAsItWas) {
    const std::string output = outputPath();
    const ProgramRun shown = runProgram(WORDCODE_PATH, {"model", "--show"});
    ASSERT_EQ(shown.status, 0);
    const wordcode::ModelFileResult back = wordcode::parseModelFile(shown.out, "shown");
    ASSERT_TRUE(back.model) << back.error.message();
    EXPECT_EQ(back.model->fingerprint(), wordcode::Model::builtIn().fingerprint());
    writeFile(output, shown.out);
    const ProgramRun again = runProgram(WORDCODE_PATH, {"model", "--show", output});
    EXPECT_EQ(again.status, 0);
    const wordcode::ModelFileResult twice = wordcode::parseModelFile(again.out, "again");
    ASSERT_TRUE(twice.model) << twice.error.message();
    EXPECT_EQ(twice.model->fingerprint(), back.model->fingerprint());
}

// Every fourth word of Debian's Italian list, for a training run that stays short.
std::string italianSample() {
    std::ifstream in("/usr/share/dict/italian");
    EXPECT_TRUE(in) << "/usr/share/dict/italian is missing: run tools/install-deps.sh as root";
    const std::string path = kWork + "italian.txt";
    std::ofstream out(path);
    std::size_t line = 0;
    for (std::string word; std::getline(in, word); ++line) {
        if (line % 4 == 0) {
            out << word << '\n';
        }
    }
    return path;
}

std::size_t jsonNumber(const std::string& json, const std::string& key) {
    std::smatch match;
    const std::regex pattern("\"" + key + "\": ([0-9]+)");
    EXPECT_TRUE(std::regex_search(json, match, pattern)) << key << " in " << json;
    return match.empty() ? 0 : std::stoul(match[1]);
}

// A table trained on a list fits more of the words it never saw than the
// built-in table does, and the commands code with it exactly as the
// definition's walks over it do.
TEST(Train, ATrainedModelGainsOnHeldOutWordsAndCodesAsTheDefinition) {
    const std::string list = italianSample();
    const std::string modelPath = kWork + "italian.model";
    const ProgramRun trained =
        runProgram(WORDCODE_PATH, {"train", "--json", "--output", modelPath, list});
    ASSERT_EQ(trained.status, 0) << trained.err;
    const std::string heldOut = trained.out.substr(trained.out.find("\"held_out\""));
    EXPECT_GT(jsonNumber(heldOut, "trained_fit"), jsonNumber(heldOut, "built_in_fit"))
        << trained.out;

    const wordcode::ModelFileResult loaded = wordcode::loadModelFile(modelPath);
    ASSERT_TRUE(loaded.model) << loaded.error.message();
    const wordcode::ContextTable& table = loaded.model->table();
    const wordcode::WordCoder coder;
    std::string words;
    std::string expectedCodes;
    std::string codes;
    std::string expectedTexts;
    std::ifstream in(list);
    std::size_t n = 0;
    for (std::string word; std::getline(in, word) && n < 3000; ++n) {
        words += word + "\n";
        char code[16];
        const std::uint32_t value = coder.encodeWalk(word.c_str(), table).code;
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(value));
        expectedCodes += std::string(code) + "\n";
        // Codes spread over the whole range, decoded by the definition.
        const std::uint32_t spread = value * 2654435761U;
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(spread));
        codes += std::string(code) + "\n";
        char text[300];
        coder.decode(spread, text, sizeof text, table);
        std::string shown = text;
        shown.erase(shown.find_last_not_of(' ') + 1);
        expectedTexts += shown + "\n";
    }
    const ProgramRun encoded = runProgram(WORDCODE_PATH, {"encode", "--model", modelPath}, words);
    EXPECT_EQ(encoded.status, 0);
    EXPECT_EQ(encoded.out, expectedCodes);
    const ProgramRun decoded = runProgram(WORDCODE_PATH, {"decode", "--model", modelPath}, codes);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, expectedTexts);
    const ProgramRun swept = runProgram(
        WORDCODE_PATH,
        {"sweep", "--json", "--model", modelPath, "--first", "6F000000", "--last", "6F0FFFFF"});
    EXPECT_EQ(swept.status, 0) << swept.out;
    EXPECT_EQ(jsonNumber(swept.out, "failures"), 0U);
    EXPECT_EQ(jsonNumber(swept.out, "codes"), 0x100000U);
}

}  // namespace
