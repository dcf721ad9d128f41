// Names of the X server's monitors (XRandR), by a point on the X screen:
// desktops key their per-monitor settings by the output's name ("HDMI-1").
#pragma once

#include <string>

// The name of the first active monitor of $DISPLAY that holds (x, y), or ""
// without an X server or when no monitor holds the point.
std::string MonitorNameAt(int x, int y);
