// Reads the root window or xscreensaver's screenshot pixmap with XGetImage and
// turns it into RGBA rows, bottom row first.
#include "platform/ScreenCapture.h"

#include "platform/Paths.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// A Wayland session often sets DISPLAY too, for its X compatibility server, so the session type is
// asked separately. An unset variable counts as not Wayland.
bool OnWayland()
{
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return session != nullptr && std::strcmp(session, "wayland") == 0;
}

// The place of the lowest set bit: 0xff0000 gives 16 and 0xf800 gives 11. A zero mask gives 0;
// without the test for it the loop would not end.
int ShiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The rows an XImage of one band holds, from top row top on the screen,
// into out's rows, which are bottom row first as OpenGL wants them.
void BandToRgba(XImage* image, const Visual* visual, int top, CapturedScreen* out)
{
    const int w = image->width, h = image->height;
    const unsigned long rm = visual != nullptr ? visual->red_mask : image->red_mask;
    const unsigned long gm = visual != nullptr ? visual->green_mask : image->green_mask;
    const unsigned long bm = visual != nullptr ? visual->blue_mask : image->blue_mask;
    const int rs = ShiftOf(rm), gs = ShiftOf(gm), bs = ShiftOf(bm);
    const unsigned long rmax = rm >> rs, gmax = gm >> gs, bmax = bm >> bs;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &out->rgba[static_cast<size_t>(out->height - 1 - (top + y)) * w * 4];
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            row[4 * x + 0] = static_cast<uint8_t>(rmax ? ((p & rm) >> rs) * 255 / rmax : 0);
            row[4 * x + 1] = static_cast<uint8_t>(gmax ? ((p & gm) >> gs) * 255 / gmax : 0);
            row[4 * x + 2] = static_cast<uint8_t>(bmax ? ((p & bm) >> bs) * 255 / bmax : 0);
        }
    }
}

// A drawable read band by band: the server's image of a band is all that is
// held beside the RGBA rows, not a second copy of the whole screen (33 MB at
// 3840 x 2160). False when a band cannot be read.
bool ReadDrawable(Display* display, Drawable drawable, unsigned width, unsigned height, const Visual* visual,
                  CapturedScreen* out)
{
    constexpr unsigned kBandRows = 64;
    if (width == 0 || height == 0) return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    for (unsigned top = 0; top < height; top += kBandRows) {
        const unsigned rows = std::min(kBandRows, height - top);
        XImage* image = XGetImage(display, drawable, 0, static_cast<int>(top), width, rows, AllPlanes, ZPixmap);
        if (image == nullptr) {
            *out = CapturedScreen{};
            return false;
        }
        BandToRgba(image, visual, static_cast<int>(top), out);
        XDestroyImage(image);
    }
    return true;
}

// Xlib's default handler ends the process on a protocol error; with this one the failing call just
// reports failure through its return value.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool CaptureRootWindow(CapturedScreen* out, std::string* why)
{
    if (OnWayland() || std::getenv("DISPLAY") == nullptr) {
        if (why != nullptr) *why = "no X server to read the screen from";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        if (why != nullptr) *why = "the X display cannot be opened";
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes = {};
    XGetWindowAttributes(display, root, &attributes);
    const bool ok = ReadDrawable(display, root, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), attributes.visual, out);
    if (ok) {
        out->x = 0;
        out->y = 0;
    } else if (why != nullptr) {
        *why = "the root window cannot be read";
    }
    XCloseDisplay(display);
    return ok;
}

std::string XscreensaverSetting(const std::string& text, const char* name)
{
    const std::string key = std::string(name) + ":";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // the resource format's continued lines ("programs:" spans many)
        while (!value.empty() && value.back() == '\\' && std::getline(in, line)) {
            value.pop_back();
            value += line;
        }
        const size_t b = value.find_first_not_of(" \t");
        return b == std::string::npos ? "" : value.substr(b, value.find_last_not_of(" \t\r") - b + 1);
    }
    return "";
}

bool GrabDesktopImagesAllowed(const std::string& text)
{
    const std::string value = XscreensaverSetting(text, "grabDesktopImages");
    return value == "True" || value == "true" || value == "on" || value == "yes";
}

std::string XscreensaverFileText()
{
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    std::ifstream in(home + "/.xscreensaver");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool CaptureScreensaverShot(uint64_t windowId, CapturedScreen* out, std::string* why)
{
    auto fail = [&](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // a locked screen must not show the desktop when the user said no
    if (!GrabDesktopImagesAllowed(XscreensaverFileText()))
        return fail("xscreensaver's desktop grabs are off (grabDesktopImages in ~/.xscreensaver)");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("the X display cannot be opened");
    XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);
    const Window window = static_cast<Window>(windowId);
    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", True);
    Pixmap pixmap = 0;
    for (Window holder : {window, DefaultRootWindow(display)}) {
        if (property == None || pixmap != 0) break;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, holder, property, 0, 1, False, XA_PIXMAP, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr && type == XA_PIXMAP && format == 32 && items == 1)
            pixmap = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr) XFree(data);
    }
    bool ok = false;
    if (pixmap != 0) {
        XWindowAttributes attributes = {};
        Window child = 0;
        int rootX = 0, rootY = 0;
        if (XGetWindowAttributes(display, window, &attributes) &&
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child)) {
            Window pixRoot = 0;
            int px = 0, py = 0;
            unsigned pw = 0, ph = 0, border = 0, depth = 0;
            if (XGetGeometry(display, pixmap, &pixRoot, &px, &py, &pw, &ph, &border, &depth)) {
                CapturedScreen whole;
                if (ReadDrawable(display, pixmap, pw, ph, DefaultVisual(display, DefaultScreen(display)), &whole)) {
                    // xscreensaver grabs the area under each saver window, or the
                    // whole screen: a side no larger than the window's is the
                    // window's own, a larger one is cropped at the window's place
                    whole.x = whole.width <= attributes.width ? rootX : 0;
                    whole.y = whole.height <= attributes.height ? rootY : 0;
                    // a window over the whole shot takes it as it is, not a copy
                    if (CropIsWhole(whole, rootX, rootY, attributes.width, attributes.height))
                        *out = std::move(whole);
                    else
                        *out = CropCapture(whole, rootX, rootY, attributes.width, attributes.height);
                    ok = out->width > 0 && out->height > 0;
                }
            }
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok ? true : fail("xscreensaver left no screenshot for this window");
}

bool CropIsWhole(const CapturedScreen& shot, int x, int y, int width, int height)
{
    return x <= shot.x && y <= shot.y && x + width >= shot.x + shot.width && y + height >= shot.y + shot.height;
}

// Intersects the two rectangles in screen coordinates and copies the common part. For a shot
// covering x 0 to 1920 and a view at 1800 that is 400 wide, the result starts at 1800 and is 120
// wide.
CapturedScreen CropCapture(const CapturedScreen& shot, int x, int y, int width, int height)
{
    CapturedScreen out;
    const int x0 = std::max(x, shot.x), y0 = std::max(y, shot.y);
    const int x1 = std::min(x + width, shot.x + shot.width), y1 = std::min(y + height, shot.y + shot.height);
    // Rectangles that merely touch count as apart; the untouched result, with zero size and no
    // pixels, tells the caller so.
    if (x1 <= x0 || y1 <= y0) return out;
    out.x = x0;
    out.y = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    // both are bottom row first; X's y grows downwards
    for (int row = 0; row < out.height; ++row) {
        const int screenRow = y0 + row;                          // top-first row on the X screen
        // With a shot 1080 high at y 0 and a crop 200 high from y 100, row 0 reads shot row 979
        // and goes to row 199 of the result.
        const int srcRow = shot.height - 1 - (screenRow - shot.y);  // bottom-first row in the shot
        const int dstRow = out.height - 1 - row;
        std::memcpy(&out.rgba[static_cast<size_t>(dstRow) * out.width * 4],
                    &shot.rgba[(static_cast<size_t>(srcRow) * shot.width + (x0 - shot.x)) * 4],
                    static_cast<size_t>(out.width) * 4);
    }
    return out;
}
