// The tests' main: each test process writes its files in a directory of its
// own, made here and removed at the end, so that tests run in parallel (and
// other checkouts' test runs beside them) never share a path. The directory
// is TEST_TMPDIR, which testing::TempDir() names, and TMPDIR, which the
// programs and shells that the tests start use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string directory =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/wordcode-test-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) {
        std::perror(directory.c_str());
        return 1;
    }
    // Tests run programs as another user (nobody), which must reach the
    // directories they make here.
    chmod(directory.c_str(), 0755);
    setenv("TEST_TMPDIR", directory.c_str(), 1);
    setenv("TMPDIR", directory.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return status;
}
