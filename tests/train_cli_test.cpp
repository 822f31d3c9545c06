// wordcode train and the models it makes, end to end: bad options and
// lists leave nothing written; a trained model loads, fingerprints, gains
// on words it never saw, and every command codes with it as the definition
// does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_contents.h"
#include "model.h"
#include "program_runner.h"

namespace {

// Where the tests write; TempDir() is this process's own directory, known
// only once main has made it.
std::string work() {
    return testing::TempDir() + "train_cli_";
}
constexpr const char* kSentinel = "sentinel\n";

// Each test writes files of its own.
std::string outputPath() {
    return work() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".model";
}

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

constexpr uid_t kNobody = 65534;
constexpr int kCannotArrange = 125;  // the child could not become another user
constexpr int kCannotReach = 126;    // it could not start the program or open its outputs

// Copies of the files a run as nobody reads, in a directory of their own
// that nobody can reach: the build tree and the sources may sit under a
// directory that nobody cannot enter (a build in a private temporary
// directory, a clone in root's home), and the tests must run there too.
struct ReachableFiles {
    std::string program;     // wordcode
    std::string fruitWords;  // examples/fruit.txt
};

const ReachableFiles& reachableFiles() {
    static const ReachableFiles files = [] {
        const std::string directory = work() + "reachable";
        std::filesystem::remove_all(directory);
        std::filesystem::create_directory(directory);
        chmod(directory.c_str(), 0755);
        // The program keeps its name: its messages begin with it.
        ReachableFiles copies{directory + "/wordcode", directory + "/fruit.txt"};
        std::filesystem::copy_file(WORDCODE_PATH, copies.program);
        std::filesystem::copy_file(FRUIT_WORDS_PATH, copies.fruitWords);
        chmod(copies.program.c_str(), 0755);
        chmod(copies.fruitWords.c_str(), 0644);
        return copies;
    }();
    return files;
}

// wordcode run by a user other than root, as another user's file can only
// be shown to be out of reach by one: a test run by root runs it as nobody,
// from reachableFiles(), and any file it reads must be reachable too (the
// fruit list is, in reachableFiles()). With noThreads, a limit on processes
// lets no thread start beside the first. Standard output and error go to
// files in directory, which that user must be able to write. A program or
// directory out of that user's reach fails the test: it is never skipped.
ProgramRun runUnprivileged(const std::string& directory, const std::vector<std::string>& arguments,
                           bool noThreads) {
    const std::string out = directory + "/out";
    const std::string err = directory + "/err";
    const std::string program = reachableFiles().program;
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    // LeakSanitizer's check at exit starts a thread of its own, which the
    // limit on processes forbids: a sanitizer build leaves it out there.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environment = {std::string("ASAN_OPTIONS=") +
                                            (sanitizerOptions ? sanitizerOptions : "") +
                                            (noThreads ? ":detect_leaks=0" : "")};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string_view(*variable).substr(0, 13) != "ASAN_OPTIONS=") {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after a fork, up to exec.
        const bool dropped = geteuid() != 0 || (setgroups(0, nullptr) == 0 &&
                                                setgid(kNobody) == 0 && setuid(kNobody) == 0);
        const rlimit one{1, 1};
        if (!dropped || (noThreads && setrlimit(RLIMIT_NPROC, &one) != 0)) {
            _exit(kCannotArrange);
        }
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) {
            _exit(kCannotReach);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(kCannotReach);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status == kCannotReach) {
        ADD_FAILURE() << "cannot start " << program << " with its output in " << directory
                      << ": out of the reach of the user who runs it (TMPDIR must be reachable)";
    } else if (run.status != kCannotArrange) {
        run.out = readFile(out);
        run.err = readFile(err);
    }
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// A directory every user may write in; sticky when asked, as /tmp is.
std::string sharedDirectory(const std::string& name, bool sticky) {
    const std::string directory = work() + name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directory(directory);
    chmod(directory.c_str(), sticky ? 01777 : 0777);
    return directory;
}

struct BadTraining {
    const char* name;
    std::vector<std::string> arguments;  // after "train --output OUTPUT"
    std::string message;                 // standard error, exactly
};

std::vector<BadTraining> badTrainings() {
    const std::string help = "\nRun 'wordcode train --help' for usage.\n";
    const std::string missing = work() + "missing.txt";
    const std::string empty = work() + "empty.txt";
    writeFile(empty, "\n\r\n");
    writeFile(work() + "one.txt", "pear\n");  // held out at 90 %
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
         {work() + "my:list"},
         "wordcode: \"" + work() + "my:list\": No such file or directory\n"},
        {"a keyword for a name",
         {"--format", "cpp", "--name", "acme::class", FRUIT_WORDS_PATH},
         "wordcode: --name: \"acme::class\" is not a C++ name: \"class\" is a keyword" + help},
        {"a name taken",
         {"--format", "cpp", "--name", "main", FRUIT_WORDS_PATH},
         "wordcode: --name: \"main\" is not a name for a table: \"main\" is taken" + help},
        {"a name the header declares",
         {"--format", "cpp", "--name", "uint8_t", FRUIT_WORDS_PATH},
         "wordcode: --name: \"uint8_t\" is not a name for a table: \"uint8_t\" is taken" + help},
        {"a function of the C library",
         {"--format", "cpp", "--name", "printf", FRUIT_WORDS_PATH},
         "wordcode: --name: \"printf\" is not a name for a table: \"printf\" is exported by "
         "the C library (libc.so.6), which the table would replace at link time" +
             help},
        {"a variable of the C library",
         {"--format", "cpp", "--name", "environ", FRUIT_WORDS_PATH},
         "wordcode: --name: \"environ\" is not a name for a table: \"environ\" is exported by "
         "the C library (libc.so.6), which the table would replace at link time" +
             help},
        {"a function glibc links into each program",
         {"--format", "cpp", "--name", "at_quick_exit", FRUIT_WORDS_PATH},
         "wordcode: --name: \"at_quick_exit\" is not a name for a table: \"at_quick_exit\" is "
         "exported by "
         "the C library (libc_nonshared.a), which the table would replace at link time" +
             help},
        {"a type of <cstdint> beyond the exact widths",
         {"--format", "hpp", "--name", "uint_least16_t", FRUIT_WORDS_PATH},
         "wordcode: --name: \"uint_least16_t\" is not a name for a table: \"uint_least16_t\" is "
         "taken" +
             help},
        {"a function of the maths library",
         {"--format", "cpp", "--name", "sinh", FRUIT_WORDS_PATH},
         "wordcode: --name: \"sinh\" is not a name for a table: \"sinh\" is exported by "
         "the maths library (libm.so.6), which the table would replace at link time" +
             help},
        {"an underscore first at global scope",
         {"--format", "cpp", "--name", "_table", FRUIT_WORDS_PATH},
         "wordcode: --name: \"_table\" is not a C++ name: \"_table\" is reserved at global "
         "scope" +
             help},
        {"a macro's name",
         {"--format", "cpp", "--name", "acme::NULL", FRUIT_WORDS_PATH},
         "wordcode: --name: \"acme::NULL\" is not a name for a table: \"NULL\" is written like "
         "a macro" +
             help},
        {"a name for a model file",
         {"--name", "kNames", FRUIT_WORDS_PATH},
         "wordcode: --name: only C++ source (--format cpp or hpp) names its table" + help},
        {"every word held out",
         {"--held-out", "90", work() + "one.txt"},
         "wordcode: no words left to train on: the one word is held out\n"},
        {"a name in the library's namespace",
         {"--format", "hpp", "--name", "wordcode::kContextModel", FRUIT_WORDS_PATH},
         "wordcode: --name: \"wordcode::kContextModel\" is not a name for a table: the "
         "namespace wordcode is the library's" +
             help},
        {"a function in the library's namespace",
         {"--format", "hpp", "--name", "wordcode::codeOf", FRUIT_WORDS_PATH},
         "wordcode: --name: \"wordcode::codeOf\" is not a name for a table: the namespace "
         "wordcode is the library's" +
             help},
        {"a namespace the header declares otherwise",
         {"--format", "cpp", "--name", "uint8_t::kModel", FRUIT_WORDS_PATH},
         "wordcode: --name: \"uint8_t::kModel\" is not a name for a table: \"uint8_t\" is "
         "taken" +
             help},
        {"the built-in table under a name of its own",
         {"--built-in-table", "--name", "kModel", FRUIT_WORDS_PATH},
         "wordcode: --built-in-table: the built-in table's header has its own format and name" +
             help},
        {"the built-in table in a form of its own",
         {"--built-in-table", "--format", "cpp", FRUIT_WORDS_PATH},
         "wordcode: --built-in-table: the built-in table's header has its own format and name" +
             help},
    };
}

// Names that begin as wordcode's own libraries and extensions name what
// they export, exported by this build or not, in either form of source.
std::vector<BadTraining> wordcodesOwnNames() {
    const std::pair<const char*, const char*> names[] = {
        {"wordcode_version", "wordcode_"},
        {"wordcode_encode", "wordcode_"},
        {"wordcode_model_free", "wordcode_"},
        {"wordcode_kTable", "wordcode_"},
        {"sqlite3_wordcode_init", "sqlite3_wordcode"},
        {"sqlite3_wordcodeTable", "sqlite3_wordcode"},
        {"pg_finfo_wordcode_pg_encode", "pg_finfo_wordcode"},
    };
    std::vector<BadTraining> bad;
    for (const auto& [name, prefix] : names) {
        for (const char* format : {"cpp", "hpp"}) {
            bad.push_back({name,
                           {"--format", format, "--name", name, FRUIT_WORDS_PATH},
                           "wordcode: --name: \"" + std::string(name) +
                               "\" is not a name for a table: \"" + name + "\" begins with \"" +
                               prefix +
                               "\", which wordcode's own libraries and extensions export "
                               "their names under: the table would replace one of them at link "
                               "time\nRun 'wordcode train --help' for usage.\n"});
        }
    }
    // The PostgreSQL extension's one name of another form, where it is built.
    if (WORDCODE_POSTGRESQL_EXTENSION_BUILT) {
        bad.push_back({"Pg_magic_func",
                       {"--format", "cpp", "--name", "Pg_magic_func", FRUIT_WORDS_PATH},
                       "wordcode: --name: \"Pg_magic_func\" is not a name for a table: "
                       "\"Pg_magic_func\" is exported by wordcode's PostgreSQL extension "
                       "(wordcode.so), which the table would replace at link time\nRun "
                       "'wordcode train --help' for usage.\n"});
    }
    return bad;
}

TEST(Train, BadOptionsAndListsLeaveTheOutputAsItWas) {
    const std::string output = outputPath();
    std::vector<BadTraining> trainings = badTrainings();
    for (BadTraining& bad : wordcodesOwnNames()) {
        trainings.push_back(std::move(bad));
    }
    for (const BadTraining& bad : trainings) {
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
    const std::string nowhere = work() + "no-such-dir/out.model";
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

// Threads that cannot start (a limit on processes) leave the work to those
// that did: the same table, a note that says so, and no file left behind.
TEST(Train, ThreadsThatCannotStartLeaveTheWorkToThoseThatDid) {
    const std::string directory = sharedDirectory("threads", false);
    const std::string output = directory + "/fruit.model";
    const ProgramRun run = runUnprivileged(
        directory, {"train", "--threads", "4", "--output", output, reachableFiles().fruitWords},
        true);
    if (run.status == kCannotArrange) {
        GTEST_SKIP() << "cannot run wordcode as another user with a limit on processes";
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "wordcode: train: only 1 of 4 threads could start (Resource temporarily "
              "unavailable); training on 1\n");
    const ProgramRun alone =
        runProgram(WORDCODE_PATH, {"train", "--threads", "1", reachableFiles().fruitWords});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(readFile(output), alone.out);
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"fruit.model"});
}

// Another user's file in a sticky directory cannot be replaced: known when
// the output is opened, before any training, and nothing is left behind.
TEST(Train, AnOutputThatCannotBeReplacedIsKnownAtOnce) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to leave a file of another user in a sticky directory";
    }
    const std::string directory = sharedDirectory("sticky", true);
    const std::string output = directory + "/theirs.model";
    writeFile(output, kSentinel);
    chmod(output.c_str(), 0666);  // writable, yet not replaceable by others
    const ProgramRun run = runUnprivileged(
        directory, {"train", "--output", output, reachableFiles().fruitWords}, false);
    if (run.status == kCannotArrange) {
        GTEST_SKIP() << "cannot run wordcode as nobody";
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");  // no report: nothing was trained
    EXPECT_EQ(run.err, "wordcode: " + output +
                           ": cannot write: another user's file in a sticky directory, which "
                           "only its owner may replace\n");
    EXPECT_EQ(readFile(output), kSentinel);
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"theirs.model"});
    // The same user's own new file there is made as usual.
    const std::string mine = directory + "/mine.model";
    EXPECT_EQ(
        runUnprivileged(directory, {"train", "--output", mine, reachableFiles().fruitWords}, false)
            .status,
        0);
    EXPECT_TRUE(wordcode::loadModelFile(mine).model);
}

// The output is replaced as a whole and only it: a file that happens to
// bear a temporary-looking name is left alone, a symbolic link keeps
// pointing at the file it names, the mode stays, and a file that is not a
// regular one (here a FIFO) is written, never replaced.
TEST(Train, TheOutputIsReplacedAsAWholeAndNothingElseIs) {
    const std::string target = work() + "target.model";
    const std::string link = work() + "link.model";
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
    const std::string dangling = work() + "dangling.model";
    const std::string made = work() + "made.model";
    std::remove(dangling.c_str());
    std::remove(made.c_str());
    ASSERT_EQ(symlink(made.c_str(), dangling.c_str()), 0);
    EXPECT_EQ(runProgram(WORDCODE_PATH, {"train", "--output", dangling, FRUIT_WORDS_PATH}).status,
              0);
    ASSERT_EQ(lstat(dangling.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    EXPECT_TRUE(wordcode::loadModelFile(made).model);

    const std::string fifo = work() + "fifo.model";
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
    const std::string list = work() + "faulty.txt";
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

// The trainer counts keys, not spellings: the spellings of a key are one
// word, and one side of the held-out split, so a list that gives every word
// a second time with a trailing '.' trains the very table the list alone does.
TEST(Train, SpellingsOfAKeyAreOneWord) {
    const ProgramRun few = runProgram(WORDCODE_PATH, {"train", "--json", "--output", "-", "-"},
                                      "apple\napple.\nApple\napple \nzeus\n");
    EXPECT_EQ(few.status, 0) << few.err;
    EXPECT_NE(few.err.find("\"unique_words\": 2,"), std::string::npos) << few.err;

    std::string plain;
    std::string dotted;
    constexpr unsigned kWords = 2000;
    for (unsigned i = 0; i < kWords; ++i) {
        std::string word;
        for (unsigned n = i * 7919 + 26 * 26 * 26; n > 0; n /= 26) {
            word += static_cast<char>('a' + n % 26);
        }
        plain += word + "\n";
        dotted += word + "\n" + word + ".\n";
    }
    const std::vector<std::string> arguments = {"train",    "--json", "--threads", "2",
                                                "--output", "-",      "-"};
    const ProgramRun alone = runProgram(WORDCODE_PATH, arguments, plain);
    const ProgramRun twice = runProgram(WORDCODE_PATH, arguments, dotted);
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(twice.status, 0) << twice.err;
    const std::string unique = "\"unique_words\": " + std::to_string(kWords) + ",";
    ASSERT_NE(alone.err.find(unique), std::string::npos) << alone.err;
    ASSERT_NE(twice.err.find(unique), std::string::npos) << twice.err;
    // From the unique words on, the split, its figures and the table agree.
    EXPECT_EQ(twice.err.substr(twice.err.find(unique)), alone.err.substr(alone.err.find(unique)));
    // The model's header counts the lines read; all after that agrees.
    const auto fromSplit = [](const std::string& model) {
        return model.substr(std::min(model.find("\n# held out:"), model.size()));
    };
    EXPECT_EQ(fromSplit(twice.out), fromSplit(alone.out));
    EXPECT_NE(fromSplit(alone.out), "");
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

// Within a namespace a table's name is mangled: a library's name is free there.
TEST(Train, ALibrarysNameIsFreeInANamespace) {
    const ProgramRun run = runProgram(
        WORDCODE_PATH, {"train", "--format", "cpp", "--name", "acme::printf", FRUIT_WORDS_PATH});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("namespace acme {\n"), std::string::npos);
    EXPECT_NE(run.out.find("extern const ::wordcode::ContextTable printf = {"), std::string::npos);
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
    const std::string path = work() + "italian.txt";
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
    const std::string modelPath = work() + "italian.model";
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
