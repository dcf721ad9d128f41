// --wallpaper on an X server: the scene drawn as the desktop's background.
// Without a desktop window it is drawn into the root window itself; where a
// desktop-icons program keeps a desktop window, Tarvo maps a desktop window
// of its own on each monitor just below it, under every other window, so the
// icons stay on top. Neither window takes input: the wallpaper does not end
// on a key or a move.
#include "platform/X11Wallpaper.h"

#include "platform/Monitors.h"
#include "platform/Report.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned long kNoWindow = 0;

Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The 32-bit values of a window's property of the given type; none where it has none.
std::vector<unsigned long> PropertyValues(Display* display, Window window, const char* property, Atom kind)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, AtomNamed(display, property), 0, 4096, False, kind, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

// The window's _NET_WM_WINDOW_TYPE is the desktop's.
bool IsDesktopWindow(Display* display, Window window)
{
    const std::vector<unsigned long> types = PropertyValues(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    return std::count(types.begin(), types.end(), AtomNamed(display, "_NET_WM_WINDOW_TYPE_DESKTOP")) > 0;
}

// A desktop window among the window manager's clients or the root's children, or 0.
Window FindDesktopWindow(Display* display)
{
    const Window root = DefaultRootWindow(display);
    Window found = kNoWindow;
    for (const unsigned long client : PropertyValues(display, root, "_NET_CLIENT_LIST", XA_WINDOW))
        if (found == kNoWindow && IsDesktopWindow(display, client)) found = client;
    if (found != kNoWindow) return found;
    Window rootBack = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, root, &rootBack, &parent, &children, &n) != 0) {
        for (unsigned int i = 0; i < n && found == kNoWindow; ++i) {
            XWindowAttributes attrs = {};
            if (XGetWindowAttributes(display, children[i], &attrs) && attrs.map_state == IsViewable &&
                IsDesktopWindow(display, children[i]))
                found = children[i];
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

void SetAtoms(Display* display, Window window, const char* property, const std::vector<const char*>& names)
{
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(AtomNamed(display, name));
    XChangeProperty(display, window, AtomNamed(display, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// A desktop window of Tarvo's own over the area, with an OpenGL visual,
// stacked just below the given desktop window.
Window MakeDesktopWindow(Display* display, const MonitorArea& area, Window below, std::string* why)
{
    int attribs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                     GLX_DEPTH_SIZE, 16, 0};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attribs);
    if (visual == nullptr) {
        *why = "the X server has no OpenGL visual with a depth buffer";
        return kNoWindow;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes set = {};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    set.background_pixel = 0;
    set.border_pixel = 0;
    const Window window = XCreateWindow(display, root, area.x, area.y, static_cast<unsigned>(area.width),
                                        static_cast<unsigned>(area.height), 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWBackPixel | CWBorderPixel, &set);
    XFree(visual);
    XStoreName(display, window, "Tarvo wallpaper");
    XClassHint hint = {const_cast<char*>("tarvo"), const_cast<char*>("Tarvo")};
    XSetClassHint(display, window, &hint);
    SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    SetAtoms(display, window, "_NET_WM_STATE",
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    // no keyboard focus: a click on the desktop is not Tarvo's
    XWMHints wmHints = {};
    wmHints.flags = InputHint;
    wmHints.input = False;
    XSetWMHints(display, window, &wmHints);
    // stacked before it maps, so that it never shows above the icons
    XWindowChanges changes = {};
    changes.sibling = below;
    changes.stack_mode = Below;
    XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

}  // namespace

struct X11Wallpaper {
    Display* display = nullptr;
    std::vector<Window> own;  // desktop windows Tarvo mapped
    bool handedOut = false;
    bool drewOnRoot = false;
};

X11Wallpaper* OpenX11Wallpaper(std::string* why)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *why = "no X server or Wayland compositor to draw the desktop's background on";
        return nullptr;
    }
    auto* w = new X11Wallpaper;
    w->display = display;
    return w;
}

std::vector<HostSurface> X11WallpaperSurfaces(X11Wallpaper* w, std::string* why)
{
    std::vector<HostSurface> made;
    if (w->handedOut) return made;
    w->handedOut = true;
    Display* display = w->display;
    const Window desktop = FindDesktopWindow(display);
    if (desktop == kNoWindow) {
        // the root window is the background: drawn into as it is
        HostSurface surface = CreateXWindowSurface(DefaultRootWindow(display), false, why);
        if (surface.valid()) made.push_back(surface);
        w->drewOnRoot = surface.valid();
        return made;
    }
    char window[32] = {};
    std::snprintf(window, sizeof window, "0x%lx", static_cast<unsigned long>(desktop));
    Say(std::string("a desktop window (") + window +
        ") draws the desktop's icons; Tarvo's background is just below it and shows where that window is transparent");
    std::vector<MonitorArea> monitors = ListMonitors();
    if (monitors.empty()) {
        const Screen* screen = DefaultScreenOfDisplay(display);
        monitors.push_back(MonitorArea{0, 0, WidthOfScreen(screen), HeightOfScreen(screen), true});
    }
    for (const MonitorArea& area : monitors) {
        const Window window = MakeDesktopWindow(display, area, desktop, why);
        if (window == kNoWindow) continue;
        w->own.push_back(window);
        HostSurface surface = CreateXWindowSurface(window, false, why);
        if (surface.valid()) made.push_back(surface);
    }
    return made;
}

int X11WallpaperFd(const X11Wallpaper* w) { return ConnectionNumber(w->display); }

void DrainX11Wallpaper(X11Wallpaper* w)
{
    while (XPending(w->display) > 0) {
        XEvent event;
        XNextEvent(w->display, &event);
    }
}

void CloseX11Wallpaper(X11Wallpaper* w)
{
    if (w == nullptr) return;
    for (const Window window : w->own) XDestroyWindow(w->display, window);
    // the root shows its own background again, not the last frame
    if (w->drewOnRoot) XClearWindow(w->display, DefaultRootWindow(w->display));
    XCloseDisplay(w->display);
    delete w;
}
