// The raster threads asked of Mesa: the fewest for the view's size within the
// CPUs at hand, the user's own LP_NUM_THREADS left as it is, and the choice
// made before the driver starts, so that the renderer really runs that many.
#include "platform/RasterThreads.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

// LP_NUM_THREADS as the test found it, put back when it ends.
class KeptVariable {
public:
    KeptVariable()
    {
        if (const char* v = std::getenv("LP_NUM_THREADS")) value_ = v;
    }
    ~KeptVariable()
    {
        if (value_) setenv("LP_NUM_THREADS", value_->c_str(), 1);
        else unsetenv("LP_NUM_THREADS");
    }
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;

private:
    std::optional<std::string> value_;
};

// Threads of this process whose name starts with prefix.
int ThreadsNamed(const std::string& prefix)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0) ++count;
    }
    closedir(tasks);
    return count;
}

}  // namespace

TEST(RasterThreads, FewestThatHoldTheViewWithinTheCpus)
{
    struct Case {
        const char* what;
        int64_t pixels;
        int cpus;
        int threads;
    };
    const Case cases[] = {
        {"a small window still gets two", 640 * 480, 16, 2},
        {"1920 x 1080 two", 1920 * 1080, 16, 2},
        {"2560 x 1440 two", 2560 * 1440, 16, 2},
        {"3440 x 1440 three", 3440 * 1440, 16, 3},
        {"3840 x 2160 four", 3840 * 2160, 16, 4},
        {"7680 x 4320 no more than four", 7680 * 4320, 16, 4},
        {"never more than the CPUs", 3840 * 2160, 3, 3},
        {"one CPU, one thread", 1920 * 1080, 1, 1},
        {"no CPU counted still one", 1920 * 1080, 0, 1},
        {"no pixels still two", 0, 8, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(RasterThreadsFor(c.pixels, c.cpus), c.threads) << c.what;
}

TEST(RasterThreads, TheUsersOwnSettingWins)
{
    const KeptVariable kept;
    setenv("LP_NUM_THREADS", "7", 1);
    ChooseRasterThreads(3840, 2160);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
    setenv("LP_NUM_THREADS", "0", 1);  // the user asks for no threads at all
    ChooseRasterThreads(3840, 2160);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "0");
}

// The headless surface chooses before EGL starts the driver: the software
// renderer then runs the threads chosen, not one per CPU. This test makes
// the process's first context, so it must run in a process of its own, as
// ctest runs every test.
TEST(RasterThreads, TheRendererRunsTheThreadsChosen)
{
    const KeptVariable kept;
    unsetenv("LP_NUM_THREADS");
    std::string error;
    HostSurface surface = CreateEglSurface(1920, 1080, &error);
    ASSERT_TRUE(surface.valid()) << error;
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    const int chosen = std::atoi(std::getenv("LP_NUM_THREADS"));
    EXPECT_GE(chosen, 1);
    EXPECT_LE(chosen, 2);
    ASSERT_TRUE(surface.MakeCurrent());
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr) {
        surface.Destroy();
        GTEST_SKIP() << "the driver is not Mesa's llvmpipe";
    }
    // each raster thread names itself once it runs, which on a loaded
    // machine may be a while after the context is made
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    int running = ThreadsNamed("llvmpipe-");
    for (int wait = 0; wait < 1000 && running < chosen; ++wait) {
        usleep(10000);
        running = ThreadsNamed("llvmpipe-");
    }
    surface.Destroy();
    EXPECT_EQ(running, chosen);
}
