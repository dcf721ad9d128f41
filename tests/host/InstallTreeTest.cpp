// An installed tree works on its own: cmake --install into a temporary prefix
// gives bin/tarvo, which finds share/tarvo beside it and renders, plus the
// hack description and the man page where xscreensaver and man look.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(InstallTree, RendersFromItsOwnShareFolder)
{
    TempDir dir;
    const std::string prefix = dir.File("prefix");
    ASSERT_EQ(Shell(std::string("\"") + TARVO_TEST_CMAKE + "\" --install \"" + TARVO_TEST_BUILD_DIR + "\" --prefix \"" +
                    prefix + "\" >/dev/null"),
              0);
    for (const char* installed : {"bin/tarvo", "share/tarvo/quillmoor.works", "share/tarvo/b1.qui",
                                  "share/tarvo/backgrounds/default.jpg", "share/tarvo/hatchback.car",
                                  "share/xscreensaver/config/tarvo.xml", "share/man/man1/tarvo.1.gz",
                                  "share/man/man1/tarvo-pack.1.gz", "share/doc/tarvo/copyright"})
        EXPECT_TRUE(std::filesystem::exists(prefix + "/" + installed)) << installed;

    // run from elsewhere, with a home of its own, and no hint where the resources are
    const std::string png = dir.File("out.png");
    const std::string command = "cd / && env -u TARVO_SHARE_DIR HOME=" + dir.path() + " XDG_CONFIG_HOME=" +
                                dir.File("config") + " XDG_DATA_HOME=" + dir.File("data") + " " + prefix +
                                "/bin/tarvo --render " + png + " --size 96x54 --seconds 3 --seed 2 --stats " +
                                dir.File("s.json") + " >/dev/null 2>" + dir.File("err.txt");
    ASSERT_EQ(Shell(command), 0) << std::string(ReadFileBytes(dir.File("err.txt")).begin(),
                                                ReadFileBytes(dir.File("err.txt")).end());
    EXPECT_GT(ReadFileBytes(png).size(), 100u);
    const auto stats = ReadFileBytes(dir.File("s.json"));
    const std::string text(stats.begin(), stats.end());
    EXPECT_NE(text.find("\"type\": \""), std::string::npos) << "cars with bundled types: " << text.substr(0, 300);
}
