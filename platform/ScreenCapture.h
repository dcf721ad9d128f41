// The screen as it was before the saver drew: from the X server, the root
// window's area (for windows of Tarvo's own, read before they are mapped) or
// the screenshot xscreensaver keeps for its saver window; on Wayland, each
// output through wlr-screencopy, else the desktop portal's screenshot.
// Headless runs and a user who said no to
// desktop grabs get no capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CapturedScreen {
    std::vector<uint8_t> rgba;  // width x height pixels, bottom row first, as OpenGL reads them
    int x = 0;                  // the area's place on the X screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// The whole root window of $DISPLAY. False (with a reason) without an X server.
bool CaptureRootWindow(CapturedScreen* out, std::string* why);

// xscreensaver's screenshot behind the given saver window: a shot of the
// window's own area as it is, a shot of the whole screen cropped to the
// window's place; honouring the user's grabDesktopImages (absent means no).
bool CaptureScreensaverShot(uint64_t window, CapturedScreen* out, std::string* why);

// "grabDesktopImages:" of an ~/.xscreensaver text; false when absent.
bool GrabDesktopImagesAllowed(const std::string& xscreensaverText);
// The value of "name:" in an ~/.xscreensaver text, without the blanks around
// it; "" when absent. A value may go on over lines that end in a backslash.
std::string XscreensaverSetting(const std::string& xscreensaverText, const char* name);
// The user's ~/.xscreensaver; "" when there is none.
std::string XscreensaverFileText();

// Every output of $WAYLAND_DISPLAY through wlr-screencopy, each shot at its
// output's place in the layout and in the output's own pixels. False, with
// the reason, where the compositor offers no screen copy.
bool CaptureWaylandOutputs(std::vector<CapturedScreen>* shots, std::string* why);

// A screen copy's buffer as the compositor described it: a wl_shm format,
// its size, the bytes of a row, and whether the rows run bottom first.
struct ScreenCopyLayout {
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    bool bottomFirst = false;
};
// 'XB24' and 'AB24' in wl_shm's numbering; its own 0 and 1 are ARGB and XRGB.
constexpr uint32_t kXbgr8888 = 0x34324258, kAbgr8888 = 0x34324241;
// The 32-bit formats a screen copy is read in: XRGB, ARGB, XBGR, ABGR 8888.
bool ScreenCopyFormatRead(uint32_t format);
// The buffer as a capture, RGBA with the bottom row first; empty for a
// format that is not read or rows shorter than the width.
CapturedScreen ScreenCopyToRgba(const uint8_t* bytes, const ScreenCopyLayout& layout);

// The whole screen through xdg-desktop-portal's Screenshot on the session
// bus, asked without interaction. False, with the reason, where there is no
// portal, it refuses, or it does not answer within the deadline (a portal
// that asks the user first).
bool CapturePortalScreenshot(CapturedScreen* out, std::string* why, double deadlineSeconds);

// The part of a capture under a view; empty when they do not overlap.
CapturedScreen CropCapture(const CapturedScreen& shot, int x, int y, int width, int height);
// True when a view at x, y of width x height covers the whole shot: its crop
// would be a copy of the shot.
bool CropIsWhole(const CapturedScreen& shot, int x, int y, int width, int height);
