// Writes that meet a symbolic link: one that another user planted in a
// sticky world-writable directory is not followed, by the writer that every
// program of the project uses (here directly and through wordcode train
// --output), as the kernel's fs.protected_symlinks would not follow it,
// whatever the machine sets; the links the rule allows still are. The
// links are planted as nobody, which only root can arrange.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "file_contents.h"
#include "program_runner.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr const char* kSentinel = "sentinel\n";
constexpr const char* kText = "the new text\n";

std::string work() {
    return testing::TempDir() + "planted_link_";
}

// A symbolic link made by user, through a descriptor of directory opened
// here: user needs no way into the directories above it.
bool plantLink(const std::string& directory, const std::string& name, const std::string& target,
               uid_t user) {
    const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        if (user != 0 && (setgid(kNobody) != 0 || setuid(user) != 0)) {
            _exit(2);
        }
        _exit(symlinkat(target.c_str(), folder, name.c_str()) == 0 ? 0 : 1);
    }
    int status = -1;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    close(folder);
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct PlantedLink {
    const char* name;
    mode_t directoryMode;  // of the directory the link is in
    uid_t directoryOwner;
    uid_t linkOwner;
    bool toDirectory;  // the link stands for a directory above the file, not the file
    bool followed;
};

void PrintTo(const PlantedLink& planted, std::ostream* out) {
    *out << planted.name;
}

class Planted : public testing::TestWithParam<PlantedLink> {};

TEST_P(Planted, LinksAreFollowedWhereTheKernelWouldFollowThem) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to plant a link as another user";
    }
    const PlantedLink& planted = GetParam();
    // The file the link points at, in a directory of root's alone.
    const std::string base = work() + planted.name;
    const std::string own = base + "-own";
    const std::string shared = base + "-shared";
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(shared);
    ASSERT_TRUE(std::filesystem::create_directory(own));
    chmod(own.c_str(), 0700);
    const std::string victim = own + "/victim.model";
    writeFile(victim, kSentinel);
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(chown(shared.c_str(), planted.directoryOwner, kNobody), 0);
    ASSERT_EQ(chmod(shared.c_str(), planted.directoryMode), 0);
    ASSERT_TRUE(plantLink(shared, "link", planted.toDirectory ? own : victim, planted.linkOwner));
    const std::string link = shared + "/link";
    const std::string path = planted.toDirectory ? link + "/victim.model" : link;

    int error = 0;
    const std::string message = wordcode::tools::writeFileAtomically(path, kText, &error);
    if (planted.followed) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(readFile(victim), kText);
    } else {
        EXPECT_EQ(message, "not following the symbolic link " + link +
                               ": it is in a sticky world-writable directory and belongs neither "
                               "to that directory's owner nor to this user");
        EXPECT_EQ(error, EACCES);
        EXPECT_EQ(readFile(victim), kSentinel);
    }
    // Nothing else was made or replaced: the link is still the link.
    EXPECT_EQ(filesIn(own), std::vector<std::string>{"victim.model"});
    EXPECT_EQ(filesIn(shared), std::vector<std::string>{"link"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(
    Writer, Planted,
    testing::Values(
        PlantedLink{"AnotherUsersLinkInStickyWorldWritable", 01777, 0, kNobody, false, false},
        PlantedLink{"AnotherUsersLinkToADirectoryAbove", 01777, 0, kNobody, true, false},
        PlantedLink{"AnotherUsersLinkInStickyWritableByAll", 01773, 0, kNobody, false, false},
        PlantedLink{"OnesOwnLinkThere", 01777, 0, 0, false, true},
        PlantedLink{"OnesOwnLinkToADirectoryThere", 01777, 0, 0, true, true},
        PlantedLink{"TheDirectoryOwnersLink", 01777, kNobody, kNobody, false, true},
        PlantedLink{"ALinkWhereTheDirectoryIsNotSticky", 0777, 0, kNobody, false, true},
        PlantedLink{"ALinkWhereTheDirectoryIsNotWritableByAll", 01775, 0, kNobody, false, true}),
    [](const testing::TestParamInfo<PlantedLink>& param) { return std::string(param.param.name); });

// wordcode train --output refuses such a link before it trains, with a
// message naming it, and leaves its target as it was.
TEST(Planted, TrainRefusesAnotherUsersLinkAndChangesNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to plant a link as another user";
    }
    const std::string victim = work() + "train-victim.txt";
    const std::string shared = work() + "train-shared";
    writeFile(victim, kSentinel);
    std::filesystem::remove_all(shared);
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(plantLink(shared, "evil.model", victim, kNobody));
    const std::string output = shared + "/evil.model";
    const ProgramRun run =
        runProgram(WORDCODE_PATH, {"train", "--output", output, FRUIT_WORDS_PATH});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");  // no report: nothing was trained
    EXPECT_EQ(run.err, "wordcode: " + output + ": cannot write: not following the symbolic link " +
                           output +
                           ": it is in a sticky world-writable directory and belongs neither to "
                           "that directory's owner nor to this user\n");
    EXPECT_EQ(readFile(victim), kSentinel);
    EXPECT_EQ(filesIn(shared), std::vector<std::string>{"evil.model"});
}

}  // namespace
