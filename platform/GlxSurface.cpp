// Drawing into an X window someone else made (xscreensaver's saver window,
// --window-id, the root window) through GLX with that window's own visual.
// Tarvo never maps a window of its own here; it follows the window's size and
// finds its monitor through XRandR.
#include "platform/RasterThreads.h"
#include "platform/Report.h"
#include "platform/Signals.h"
#include "platform/Surface.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
// Xlib's None would rename SurfaceEvent::None
#undef None

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Narrower than this, a window handed over with --window-id is a settings
// dialog's preview.
constexpr int kPreviewWidth = 320;

struct GlxSurfaceImpl {
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    bool doubleBuffered = true;
    int width = 0;
    int height = 0;
    bool gone = false;  // the window was destroyed under us
};

// X errors are reported asynchronously; the default handler would end the
// process. A window that disappears (the saver's owner quit) only ends the run.
int gLastXError = 0;
int OnXError(Display*, XErrorEvent* event)
{
    gLastXError = event->error_code;
    return 0;
}

bool GlxMakeCurrent(void* impl)
{
    auto* s = static_cast<GlxSurfaceImpl*>(impl);
    return !s->gone && glXMakeCurrent(s->display, s->window, s->context) == True;
}

void GlxPresent(void* impl)
{
    auto* s = static_cast<GlxSurfaceImpl*>(impl);
    if (s->gone) return;
    if (s->doubleBuffered) {
        glXSwapBuffers(s->display, s->window);
    } else {
        glFinish();
    }
}

void GlxGetSize(void* impl, int* width, int* height)
{
    auto* s = static_cast<GlxSurfaceImpl*>(impl);
    *width = s->width;
    *height = s->height;
}

SurfaceEvent GlxPoll(void* impl)
{
    auto* s = static_cast<GlxSurfaceImpl*>(impl);
    bool resized = false;
    while (XPending(s->display) > 0) {
        XEvent event;
        XNextEvent(s->display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == s->window) {
            if (event.xconfigure.width != s->width || event.xconfigure.height != s->height) {
                s->width = event.xconfigure.width;
                s->height = event.xconfigure.height;
                resized = true;
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == s->window) {
            s->gone = true;
        }
    }
    if (s->gone || QuitRequested()) return SurfaceEvent::Quit;
    return resized ? SurfaceEvent::Resized : SurfaceEvent::None;
}

void GlxDestroy(void* impl)
{
    auto* s = static_cast<GlxSurfaceImpl*>(impl);
    if (s->display != nullptr) {
        if (s->context != nullptr) {
            glXMakeCurrent(s->display, 0, nullptr);
            glXDestroyContext(s->display, s->context);
        }
        if (!s->gone) XSelectInput(s->display, s->window, NoEventMask);
        XCloseDisplay(s->display);
    }
    delete s;
}

// "0x..." in hex or a decimal number, as xscreensaver and users write ids.
Window ParseWindowId(const char* text)
{
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long id = std::strtoul(hex ? text + 2 : text, &end, hex ? 16 : 10);
    if (errno != 0 || end == text || (*end != '\0' && *end != ' ')) return 0;
    return static_cast<Window>(id);
}

// The monitor that holds the window's centre, and whether it is the main one
// (the primary, or the first monitor when none is marked).
void FindMonitor(Display* display, Window window, int width, int height, HostSurface* out)
{
    out->screenNumber = 0;
    out->onMainScreen = true;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return;
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(display, window, &attrs)) return;
    int cx = 0, cy = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, attrs.root, width / 2, height / 2, &cx, &cy, &child);
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, attrs.root, True, &count);
    if (monitors == nullptr) return;
    int primary = -1;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.primary && primary < 0) primary = i;
        if (found < 0 && cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) found = i;
    }
    XRRFreeMonitors(monitors);
    if (found < 0) return;
    out->screenNumber = found;
    out->onMainScreen = found == (primary >= 0 ? primary : 0);
}

}  // namespace

HostSurface CreateXWindowSurface(uint64_t windowId, bool root, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return HostSurface{};
    };

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the X display (DISPLAY is " +
                    std::string(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "not set") +
                    "); for pictures without a display use --render FILE.png");
    XSetErrorHandler(OnXError);

    // the window given by id; else xscreensaver's window (its virtual root:
    // --root under xscreensaver means that window); else the real root
    Window window = static_cast<Window>(windowId);
    if (window == 0) window = ParseWindowId(std::getenv("XSCREENSAVER_WINDOW"));
    if (window == 0 && root) window = DefaultRootWindow(display);
    if (window == 0) {
        XCloseDisplay(display);
        return fail("no X window to draw into: give --root or --window-id");
    }

    XWindowAttributes attrs = {};
    gLastXError = 0;
    if (!XGetWindowAttributes(display, window, &attrs) || gLastXError != 0) {
        XCloseDisplay(display);
        char hex[32] = {};
        std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(window));
        return fail(std::string("no such X window: ") + hex);
    }

    ChooseRasterThreads(attrs.width, attrs.height);  // before GLX brings up the driver
    // the context must match the window's own visual, whatever it is
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attrs.visual);
    wanted.screen = XScreenNumberOfScreen(attrs.screen);
    int matches = 0;
    XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &matches);
    if (visual == nullptr || matches < 1) {
        XCloseDisplay(display);
        return fail("the X window's visual is unknown");
    }
    int useGl = 0, doubleBuffer = 0, depthBits = 0;
    glXGetConfig(display, visual, GLX_USE_GL, &useGl);
    glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
    glXGetConfig(display, visual, GLX_DEPTH_SIZE, &depthBits);
    if (!useGl) {
        XFree(visual);
        XCloseDisplay(display);
        return fail("the X window's visual has no OpenGL (start Tarvo with the GL: prefix in xscreensaver)");
    }
    // drawn all the same, but cars would show through one another
    if (depthBits < 16)
        Say("the X window's visual has a depth buffer of " + std::to_string(depthBits) +
            " bits; list tarvo with the GL: prefix in ~/.xscreensaver");
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr) context = glXCreateContext(display, visual, nullptr, False);
    XFree(visual);
    if (context == nullptr) {
        XCloseDisplay(display);
        return fail("no OpenGL context for the X window");
    }

    // size changes and the window's end; input stays with the window's owner
    XSelectInput(display, window, StructureNotifyMask);

    auto* impl = new GlxSurfaceImpl;
    impl->display = display;
    impl->window = window;
    impl->context = context;
    impl->doubleBuffered = doubleBuffer != 0;
    impl->width = attrs.width;
    impl->height = attrs.height;

    HostSurface out;
    out.impl = impl;
    out.makeCurrent = GlxMakeCurrent;
    out.present = GlxPresent;
    out.getSize = GlxGetSize;
    out.poll = GlxPoll;
    out.destroy = GlxDestroy;
    // one window per process here (xscreensaver starts one per monitor): a
    // context of its own, sharing with none
    out.shareGroup = NewShareGroup();
    FindMonitor(display, window, attrs.width, attrs.height, &out);
    out.nativeWindow = window;  // xscreensaver keeps its screenshot on it
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &out.originX, &out.originY, &child);
    out.isPreview = windowId != 0 && attrs.width < kPreviewWidth;
    return out;
}
