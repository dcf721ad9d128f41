// Temporary files of whole-file writes: those a dead process left behind are
// removed before the next write into their folder, and nothing else is: not
// a live process's, not a folder, not a file of the user's.
#include "platform/AtomicFile.h"
#include "platform/NewFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A pid that no process has any longer: a child that has ended and been reaped.
long DeadPid()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TemporaryFiles, OnlyWhatADeadProcessLeftIsRemoved)
{
    TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(getpid());
    const std::vector<std::string> gone = {
        ".tarvo-new-" + dead + "-a1b2c3",                          // an install killed before its rename
        ".tarvo-new-" + dead + "-a1b2c3.tarvo-tmp-" + dead + "-d4", // ...and the bytes it was writing
        "qmTarvoSS.toml.tarvo-tmp-" + dead + "-x9y8z7",            // a settings save cut short
    };
    const std::vector<std::string> kept = {
        ".tarvo-new-" + live + "-q1w2e3",   // a write under way in this process
        "qmTarvoSS.toml",
        "qmTarvoSS.toml.tarvo-tmp--x",      // no pid: not ours to judge
        "racer.car",
        "my.tarvo-tmp-12x-notes",           // no pid either
    };
    for (const std::string& name : gone) dir.Write(name, "left behind");
    for (const std::string& name : kept) dir.Write(name, "kept");
    mkdir(dir.File("shelf.tarvo-tmp-" + dead + "-folder").c_str(), 0755);  // a folder is never removed

    EXPECT_EQ(RemoveStaleTemporaries(dir.path() + "/"), 3);
    std::vector<std::string> expected = kept;
    expected.push_back("shelf.tarvo-tmp-" + dead + "-folder");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);

    // a new file's write does the same first, and leaves only its file
    dir.Write(".tarvo-new-" + dead + "-zzzzzz", "left behind");
    std::string chosen, error;
    ASSERT_TRUE(WriteNewFile(dir.path(), "racer.car", "new", 3, &chosen, &error)) << error;
    EXPECT_EQ(chosen, "racer-2.car");
    expected.push_back("racer-2.car");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
}

}  // namespace
