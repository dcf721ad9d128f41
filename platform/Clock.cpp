// Monotonic and wall clocks from std::chrono; CPU time from getrusage.
#include "platform/Clock.h"

#include <chrono>
#include <sys/resource.h>

// Four independent clock readings, each returned in seconds. Only differences between monotonic
// readings mean something, as their zero point is unspecified; wall time can jump when the system
// clock is set.
double MonotonicSeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

int64_t WallClockSeconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

double WallClockExact()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

double ProcessCpuSeconds()
{
    rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    // Microseconds become the fraction: 2 s and 500000 us give 2.5.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
