// Looks a point up among the XRandR 1.5 monitors of the default X display.
#include "platform/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

std::string MonitorNameAt(int x, int y)
{
    if (std::getenv("DISPLAY") == nullptr) return "";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return "";
    std::string name;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; monitors != nullptr && i < count && name.empty(); ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (x < m.x || x >= m.x + m.width || y < m.y || y >= m.y + m.height) continue;
        char* text = XGetAtomName(display, m.name);
        if (text != nullptr) {
            name = text;
            XFree(text);
        }
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    XCloseDisplay(display);
    return name;
}
