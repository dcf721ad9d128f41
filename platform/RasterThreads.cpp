// The raster threads asked of Mesa's software renderer for the view's size.
// The figures come from bench/frame-cost.py: at 1920 x 1080 two threads hold
// 35 fps for less CPU than four, while one or none save no CPU and drop to
// 31-34 fps in the heaviest full-ring shots (--try-threads 1,0); at
// 3840 x 2160 fewer than four do not hold 35 fps.
#include "platform/RasterThreads.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
constexpr int64_t kPixelsPerThread = 2000000;
constexpr int kFewestThreads = 2;
constexpr int kMostThreads = 4;

// The CPUs this process may run on: taskset and cgroups narrow the mask.
int UsableCpus()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(CPU_COUNT(&mask), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}
}  // namespace

int RasterThreadsFor(int64_t pixels, int cpus)
{
    const int64_t wanted = (std::max<int64_t>(pixels, 0) + kPixelsPerThread - 1) / kPixelsPerThread;
    const int threads = static_cast<int>(std::clamp<int64_t>(wanted, kFewestThreads, kMostThreads));
    return std::max(std::min(threads, cpus), 1);
}

void ChooseRasterThreads(int width, int height)
{
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;  // the user's own choice
    const int64_t pixels = static_cast<int64_t>(std::max(width, 1)) * std::max(height, 1);
    char value[16] = {};
    std::snprintf(value, sizeof value, "%d", RasterThreadsFor(pixels, UsableCpus()));
    setenv("LP_NUM_THREADS", value, 0);
}
