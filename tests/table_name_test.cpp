// Names of a table that would not compile: a part that is a macro the
// compilers predefine, and main as the name or the outermost namespace,
// are refused by wordcode train, each with its message. (That the names
// beside them compile is shown by the tests table_name_*.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "predefined_macros.h"
#include "program_runner.h"

namespace {

const std::string kHelp = "\nRun 'wordcode train --help' for usage.\n";

std::string refusal(const std::string& name, const std::string& why) {
    return "wordcode: --name: \"" + name + "\" is not a name for a table: " + why + kHelp;
}

ProgramRun trainAs(const std::string& name, const char* format) {
    return runProgram(WORDCODE_PATH, {"train", "--format", format, "--name", name, "--output",
                                      testing::TempDir() + "table_name.out", FRUIT_WORDS_PATH});
}

TEST(TableNames, TheCompilersOfThisBuildPredefineTheMacrosOfTheirPlatform) {
    ASSERT_EQ(wordcode::tools::kPredefinedMacros[wordcode::tools::kPredefinedMacroCount].name,
              nullptr);
    for (std::size_t i = 1; i < wordcode::tools::kPredefinedMacroCount; ++i) {
        EXPECT_LT(std::string(wordcode::tools::kPredefinedMacros[i - 1].name),
                  wordcode::tools::kPredefinedMacros[i].name);
    }
#if defined(__linux__) && defined(__GNUC__)
    // Every GNU mode of GCC and clang defines both on Linux.
    for (const char* name : {"linux", "unix"}) {
        EXPECT_NE(wordcode::tools::compilerPredefining(name), nullptr) << name;
    }
#endif
    for (const char* name : {"linux_table", "unix_names", "x", "domain", "main"}) {
        EXPECT_EQ(wordcode::tools::compilerPredefining(name), nullptr) << name;
    }
}

TEST(TableNames, APredefinedMacroIsRefusedAsAnyPartOfTheName) {
    struct Refused {
        std::string name;
        std::string macro;  // the part that is one
    };
    const std::vector<Refused> refused = {
        {"linux", "linux"},    {"unix", "unix"},    {"linux::x", "linux"},
        {"x::linux", "linux"}, {"unix::k", "unix"}, {"a::b::unix::c", "unix"},
    };
    for (const Refused& bad : refused) {
        const char* compiler = wordcode::tools::compilerPredefining(bad.macro);
        if (compiler == nullptr) {
            continue;  // not a macro where this build's compilers run
        }
        for (const char* format : {"cpp", "hpp"}) {
            const ProgramRun run = trainAs(bad.name, format);
            EXPECT_EQ(run.status, 2) << bad.name;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, refusal(bad.name, "\"" + bad.macro +
                                                     "\" is a macro that the compilers "
                                                     "predefine (" +
                                                     compiler + "), which would replace it"));
        }
    }
    // Every macro of the list, as a name and in a namespace.
    for (std::size_t i = 0; i < wordcode::tools::kPredefinedMacroCount; ++i) {
        const std::string macro = wordcode::tools::kPredefinedMacros[i].name;
        EXPECT_EQ(trainAs("acme::" + macro, "cpp").status, 2) << macro;
    }
}

TEST(TableNames, MainIsRefusedAtTheTopLevelOnly) {
    for (const char* name : {"main", "main::x", "main::x::y"}) {
        const ProgramRun run = trainAs(name, "cpp");
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.err, refusal(name, "\"main\" is taken"));
    }
    for (const char* name : {"x::main", "mainly", "domain::x"}) {
        const ProgramRun run = trainAs(name, "cpp");
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    }
}

}  // namespace
