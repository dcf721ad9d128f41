// The clock service: a monotonic clock for frame timing, and the absolute time
// in whole seconds with which each new scene seeds the random generator.
#pragma once

#include <cstdint>

double MonotonicSeconds();
int64_t WallClockSeconds();
