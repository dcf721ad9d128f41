// The screen saver's frame rate, in one place: the host calls its views 35
// times a second, as the system's host engine does.
#pragma once

#include <cstdint>

constexpr int kFramesPerSecond = 35;
constexpr double kFrameInterval = 1.0 / kFramesPerSecond;                 // seconds
constexpr int64_t kFrameIntervalMicros = 1000000 / kFramesPerSecond;      // --delay's default, 28571
constexpr int kFrameIntervalMillis = 1000 / kFramesPerSecond;            // 28, for waits in milliseconds
