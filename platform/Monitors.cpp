// Looks a point up among the XRandR 1.5 monitors of the default X display,
// and lists those monitors.
#include "platform/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>

namespace {
bool IsPrimary(const MonitorArea& area) { return area.primary; }
}  // namespace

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

std::vector<MonitorArea> ListMonitors()
{
    std::vector<MonitorArea> areas;
    if (std::getenv("DISPLAY") == nullptr) return areas;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return areas;
    int eventBase = 0, errorBase = 0;
    int count = 0;
    XRRMonitorInfo* monitors = XRRQueryExtension(display, &eventBase, &errorBase)
                                   ? XRRGetMonitors(display, DefaultRootWindow(display), True, &count)
                                   : nullptr;
    for (int i = 0; monitors != nullptr && i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.width < 1 || m.height < 1) continue;
        // a mirrored output shows the same part of the screen: one view for it
        bool repeated = false;
        for (const MonitorArea& earlier : areas)
            repeated = repeated || (earlier.x == m.x && earlier.y == m.y && earlier.width == m.width &&
                                    earlier.height == m.height);
        if (repeated) continue;
        MonitorArea area;
        area.x = m.x;
        area.y = m.y;
        area.width = m.width;
        area.height = m.height;
        area.primary = m.primary != 0;
        areas.push_back(area);
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    XCloseDisplay(display);
    // a monitor that holds other listed ones (an output split into monitors
    // that did not retire it) gives way to them: one view on each part
    std::vector<MonitorArea> parts;
    for (const MonitorArea& a : areas) {
        bool holdsAnother = false;
        for (const MonitorArea& b : areas)
            holdsAnother = holdsAnother || (&a != &b && b.x >= a.x && b.y >= a.y && b.x + b.width <= a.x + a.width &&
                                            b.y + b.height <= a.y + a.height);
        if (!holdsAnother) parts.push_back(a);
    }
    if (!parts.empty() && parts.size() < areas.size() && !std::any_of(parts.begin(), parts.end(), IsPrimary)) {
        // the primary mark stays with one of the parts
        for (const MonitorArea& a : areas)
            if (a.primary) parts.front().primary = true;
    }
    return parts;
}
