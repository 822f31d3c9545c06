// The examples in the README, in the manual (docs/*.md) and in the man page
// run as shown: every "$ wordcode ..." block is run from a view of the
// repository root, with the built programs first on PATH and /tmp a directory of its
// own, and prints exactly the text under it. Figures of time and of the
// machine (seconds, thread counts) are the one exception. The README stays
// short and leads to every document.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "program_runner.h"

namespace {

struct Example {
    std::string where;  // file and line where its block starts
    std::string script;
    std::string expected;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Blocks between the opening and closing lines that hold "$ " commands,
// each run as one script; unescape turns a line of the file into what the
// user sees.
template <typename Unescape>
std::vector<Example> examplesIn(const std::string& path, const std::string& opening,
                                const std::string& closing, Unescape unescape) {
    std::vector<Example> examples;
    const std::vector<std::string> lines = linesOf(readFile(path));
    std::optional<Example> block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!block) {
            if (lines[i] == opening) {
                block = Example{path + ":" + std::to_string(i + 2), "", ""};
            }
        } else if (lines[i] == closing) {
            if (!block->script.empty()) {
                examples.push_back(*block);
            }
            block.reset();
        } else if (const std::string line = unescape(lines[i]); line.rfind("$ ", 0) == 0) {
            block->script += line.substr(2) + "\n";
        } else {
            block->expected += line + "\n";
        }
    }
    return examples;
}

std::string manLine(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    return std::regex_replace(line, std::regex(R"(\\e)"), "\\");
}

std::string asIs(const std::string& line) {
    return line;
}

// Time and the machine's size vary from run to run and machine to machine.
std::string withoutMachineFigures(const std::string& text) {
    std::string masked =
        std::regex_replace(text, std::regex("[0-9.]+ s on [0-9]+ threads?"), "# s on # threads");
    masked = std::regex_replace(masked, std::regex("\"seconds\": [0-9.]+"), "\"seconds\": #");
    return std::regex_replace(masked, std::regex("\"threads\": [0-9]+"), "\"threads\": #");
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The sessions run where a user runs them, at the top of a clone with the
// build in build/, but in a directory of this test process's own that
// links to each entry of the repository, and build to this build tree
// (whatever its name or place): what they write there (the models of the
// recipes) stays out of the sources.
std::string repositoryView(const std::string& privateTmp) {
    namespace fs = std::filesystem;
    const fs::path view = fs::path(privateTmp) / "repository";
    fs::create_directory(view);
    for (const auto& entry : fs::directory_iterator(REPO_ROOT)) {
        const fs::path link = view / entry.path().filename();
        if (entry.path().filename() != "build" && !fs::exists(fs::symlink_status(link))) {
            fs::create_symlink(entry.path(), link);
        }
    }
    if (!fs::exists(fs::symlink_status(view / "build"))) {
        fs::create_directory_symlink(BUILD_DIR, view / "build");
    }
    return view.string();
}

void runExamples(const std::vector<Example>& examples) {
    ASSERT_FALSE(examples.empty());
    // The sessions' /tmp is this test process's own directory, so that runs
    // at the same time (the other document's, another checkout's) never
    // share the files they write there; it reads as /tmp in what they print.
    const std::string privateTmp = testing::TempDir();
    const std::string view = repositoryView(privateTmp);
    for (const Example& example : examples) {
        SCOPED_TRACE(example.where);
        // Debian's sqlite3 loads no extension of a 32-bit or sanitizer
        // build: the plain build runs these.
        if (!SQLITE_EXTENSION_LOADS &&
            example.script.find("build/sqlite/wordcode") != std::string::npos) {
            continue;
        }
        // The whole block in one shell, so that "echo $?" sees the command before it.
        const std::string script = "cd '" + view + "' && PATH='" BIN_DIR "':\"$PATH\" && {\n" +
                                   replacedAll(example.script, "/tmp/", privateTmp) + "} 2>&1";
        const ProgramRun run = runProgram("/bin/sh", {"-c", script});
        EXPECT_EQ(withoutMachineFigures(replacedAll(run.out, privateTmp, "/tmp/")),
                  withoutMachineFigures(example.expected))
            << example.script;
    }
}

TEST(Examples, TheReadmeShowsWhatItsCommandsPrint) {
    const auto examples = examplesIn(REPO_ROOT "/README.md", "```console", "```", asIs);
    runExamples(examples);
}

std::vector<std::filesystem::path> manualFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(REPO_ROOT "/docs")) {
        if (entry.path().extension() == ".md") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Examples, TheManualShowsWhatItsCommandsPrint) {
    std::vector<Example> examples;
    for (const auto& file : manualFiles()) {
        const auto found = examplesIn(file.string(), "```console", "```", asIs);
        examples.insert(examples.end(), found.begin(), found.end());
    }
    runExamples(examples);
}

TEST(Examples, TheReadmeIsShortAndLinksEveryDocument) {
    const std::string readme = readFile(REPO_ROOT "/README.md");
    EXPECT_LE(std::count(readme.begin(), readme.end(), '\n'), 250);
    const auto files = manualFiles();
    EXPECT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string link = "(docs/" + file.filename().string() + ")";
        EXPECT_NE(readme.find(link), std::string::npos) << "README.md does not link " << link;
    }
}

TEST(Examples, TheManPageShowsWhatItsCommandsPrint) {
    const auto examples = examplesIn(REPO_ROOT "/cli/wordcode.1.in", ".nf", ".fi", manLine);
    runExamples(examples);
}

}  // namespace
