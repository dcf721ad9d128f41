// The X server's monitors (XRandR 1.5): their places on the X screen, and
// names by a point, since desktops key their per-monitor settings by the
// output's name ("HDMI-1").
#pragma once

#include <string>
#include <vector>

// The name of the first active monitor of $DISPLAY that holds (x, y), or ""
// without an X server or when no monitor holds the point.
std::string MonitorNameAt(int x, int y);

struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// The active monitors of $DISPLAY in the server's order; none without an X
// server or XRandR. Monitors on the same place (mirrored outputs) are listed
// once; one that holds others (an output split into monitors) is left out.
std::vector<MonitorArea> ListMonitors();
