// A run on a full disk: with Mesa's shader cache on a 64 KiB tmpfs that is
// full, every drawing mode used to end with SIGBUS within 0.2 s. The tmpfs is
// mounted in a mount namespace of the test's own (unshare), so it vanishes
// with the run; where none can be made, the test is skipped with a word.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

std::string Tarvo()
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/tarvo";
}

// Runs a shell command; its status, and its output in *output.
int Shell(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    return pclose(pipe);
}

TEST(FullDisk, ARenderWithItsShaderCacheOnAFullDiskFinishesAndSaysSo)
{
    TempDir dir;
    const std::string full = dir.File("full");
    const std::string mount = "mkdir -p " + full + " && unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs " + full;
    std::string probe;
    if (Shell(mount + " && echo mounted'", &probe) != 0 || probe.find("mounted") == std::string::npos) {
        GTEST_SKIP() << "no small tmpfs can be mounted here (unshare -rm: " << probe << ")";
    }
    // the disk filled to the last block, then a headless run with its cache there
    const std::string run = mount + " && mkdir " + full + "/cache && (dd if=/dev/zero of=" + full +
                            "/fill bs=4k 2>/dev/null; true) && HOME=" + dir.path() + " XDG_CONFIG_HOME=" +
                            dir.File("config") + " XDG_DATA_HOME=" + dir.File("data") + " XDG_CACHE_HOME=" + full +
                            "/cache " + Tarvo() + " --render " + dir.File("out.png") + " --seconds 1 --size 64x48'";
    std::string output;
    const int status = Shell(run, &output);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("tarvo: Mesa's shader cache is off for this run: " + full + "/cache"), std::string::npos)
        << output;
    EXPECT_NE(output.find("tarvo: wrote " + dir.File("out.png")), std::string::npos) << output;
}

}  // namespace
