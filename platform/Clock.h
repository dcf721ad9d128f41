// The clock service: a monotonic clock for frame timing, and the absolute time
// in whole seconds with which each new scene seeds the random generator; the
// exact wall time and the process's CPU time for measuring frames.
#pragma once

#include <cstdint>

double MonotonicSeconds();
int64_t WallClockSeconds();
// Seconds since the epoch with the fraction, and the CPU seconds this process
// has used in all its threads (a software renderer's included).
double WallClockExact();
double ProcessCpuSeconds();
