// The ground picture from the user's desktop, end to end: the built program
// in a window over a root window painted by the test, in xscreensaver's
// window with the screenshot pixmap xscreensaver leaves on it, and with the
// desktop's own picture of its monitor. The ground must show the screen's
// picture, and Tarvo's fallback picture (here a green one) when the screen is
// black or the user said no to desktop grabs.
#include "XHostTest.h"

#include "platform/Monitors.h"
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

constexpr unsigned long kMagenta = 0xE020D0;
constexpr unsigned long kYellow = 0xE0E020;

// Share of the pixels in an area that are plainly of one hue.
struct Shares {
    double magenta = 0.0;
    double green = 0.0;
    double yellow = 0.0;
};

struct Area {
    int x = 0, y = 0;
    int width = -1, height = -1;  // -1: to the window's edge
};

Shares MeasureShares(Display* display, Window window, Area area = Area{})
{
    Shares shares;
    XSync(display, False);
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(display, window, &attrs) || attrs.map_state != IsViewable) return shares;
    if (area.width < 0) area.width = attrs.width - area.x;
    if (area.height < 0) area.height = attrs.height - area.y;
    if (area.width <= 0 || area.height <= 0 || area.x + area.width > attrs.width ||
        area.y + area.height > attrs.height)
        return shares;
    XImage* image = XGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) return shares;
    long magenta = 0, green = 0, yellow = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            if (r > 60 && b > 60 && 2 * g < r && 2 * g < b) ++magenta;
            if (g > 60 && 2 * r < g && 2 * b < g) ++green;
            if (r > 60 && g > 60 && 2 * b < r && 2 * b < g) ++yellow;
        }
    }
    XDestroyImage(image);
    const double all = static_cast<double>(area.width) * area.height;
    shares.magenta = static_cast<double>(magenta) / all;
    shares.green = static_cast<double>(green) / all;
    shares.yellow = static_cast<double>(yellow) / all;
    return shares;
}

// The first top-level window named "Tarvo", or 0.
Window FindTarvoWindow(Display* display)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == "Tarvo") found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A 64 x 64 JPEG of one colour.
std::vector<unsigned char> PlainJpeg(unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    std::vector<unsigned char> jpeg;
    std::string error;
    EXPECT_TRUE(EncodeJpeg(rgb.data(), 64, 64, 64 * 3, 90, &jpeg, &error)) << error;
    return jpeg;
}

// A pixmap of the root's size in one colour, with a rectangle of another.
unsigned long MakeScreenPixmap(Display* display, unsigned long colour, unsigned long inner, int x, int y, int w,
                               int h)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    // the picture goes in as an image, as a desktop's own would
    const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    const Pixmap pixmap =
        XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), depth);
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const bool in = column >= x && column < x + w && row >= y && row < y + h;
            XPutPixel(image, column, row, in ? inner : colour);
        }
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XDestroyImage(image);  // frees the data too
    XSync(display, False);
    return pixmap;
}

// The root's background: one colour, with a rectangle of another.
void PaintRoot(Display* display, unsigned long colour, unsigned long inner = 0, int x = 0, int y = 0, int w = 0,
               int h = 0)
{
    const Window root = DefaultRootWindow(display);
    const unsigned long pixmap = MakeScreenPixmap(display, colour, inner, x, y, w, h);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreePixmap(display, pixmap);  // the root keeps its own reference
    XSync(display, False);
}

class GroundCapture : public XHostTest {
protected:
    // A home with nothing of a desktop in it, an empty PATH folder (no
    // gsettings to name a picture) and a resource folder like the staged one
    // whose fallback picture is plain green.
    void SetUp() override
    {
        XHostTest::SetUp();
        const char* share = std::getenv("TARVO_SHARE_DIR");
        ASSERT_NE(share, nullptr);
        std::error_code ec;
        std::filesystem::create_directories(home.File("config"), ec);
        std::filesystem::create_directories(home.File("bin"), ec);
        std::filesystem::create_directories(data.File("backgrounds"), ec);
        for (const auto& entry : std::filesystem::directory_iterator(share))
            if (entry.path().filename() != "backgrounds")
                std::filesystem::create_symlink(entry.path(), data.File(entry.path().filename().string()), ec);
        data.Write("backgrounds/default.jpg", PlainJpeg(20, 200, 30));
    }

    std::vector<std::string> Environment(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                        "XDG_DATA_HOME=" + home.File("data"), "XDG_CURRENT_DESKTOP=",
                                        "PATH=" + home.File("bin")};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> args = {TarvoProgram(), "--ground", "capture", "--seed", "3", "--cars", "2",
                                         "--data-dir", data.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Waits until the window shows mostly the wanted hue; the shares seen last.
    static Shares WaitForGround(Display* display, const std::function<Window()>& window, double Shares::*hue)
    {
        Shares seen;
        WaitUntil(6.0, [&] {
            const Window w = window();
            if (w != 0) seen = MeasureShares(display, w);
            return seen.*hue > 0.5;
        });
        return seen;
    }

    TempDir home;
    TempDir data;
};

}  // namespace

TEST_F(GroundCapture, WindowShowsTheRootsPictureTheRightWayUp)
{
    // the screen's top-left quarter is magenta, the rest black; the window
    // sits somewhere over the screen's centre
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    PaintRoot(display, 0x000000, kMagenta, 0, 0, screenW / 2, screenH / 2);
    ChildProcess tarvo;
    // the frame-rate corner (yellow) shows that Tarvo drew what is seen
    ASSERT_TRUE(tarvo.Start(Arguments({"--size", "320x240", "--fps"}), Environment({})));
    Window window = 0;
    int wx = 0, wy = 0;
    Shares whole, topLeft, bottomRight;
    WaitUntil(6.0, [&] {
        if (window == 0) window = FindTarvoWindow(display);
        if (window == 0) return false;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &wx, &wy, &child);
        // the window's parts over the screen's quarters, 8 pixels in from the split
        const int splitX = screenW / 2 - wx, splitY = screenH / 2 - wy;
        if (splitX < 16 || splitY < 16 || splitX > 320 - 16 || splitY > 240 - 16) return false;
        whole = MeasureShares(display, window);
        topLeft = MeasureShares(display, window, Area{0, 0, splitX - 8, splitY - 8});
        bottomRight = MeasureShares(display, window, Area{splitX + 8, splitY + 8, -1, -1});
        return whole.yellow > 0.0 && topLeft.magenta > 0.9;
    });
    ASSERT_NE(window, 0u) << tarvo.output;
    EXPECT_GT(whole.yellow, 0.0) << "no frame-rate corner: Tarvo drew nothing";
    EXPECT_GT(topLeft.magenta, 0.9) << "window at " << wx << "," << wy;
    EXPECT_LT(bottomRight.magenta, 0.02);
    EXPECT_LT(whole.green, 0.02);  // not the fallback picture
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(3.0), 128 + SIGTERM) << tarvo.output;
}

TEST_F(GroundCapture, BlackRootIsRefusedAndTheFallbackPictureShows)
{
    PaintRoot(display, 0x000000);
    ChildProcess tarvo;
    ASSERT_TRUE(tarvo.Start(Arguments({"--size", "320x240"}), Environment({})));
    const Shares seen = WaitForGround(display, [&] { return FindTarvoWindow(display); }, &Shares::green);
    EXPECT_GT(seen.green, 0.5) << "magenta " << seen.magenta << " green " << seen.green;
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(3.0), 128 + SIGTERM) << tarvo.output;
}

// Puts a screenshot pixmap on the saver window as xscreensaver does.
void SetScreenshot(Display* display, Window saver, unsigned long pixmap)
{
    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
    const long id = static_cast<long>(pixmap);
    XChangeProperty(display, saver, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(display, False);
}

TEST_F(GroundCapture, SaverWindowShowsXscreensaversScreenshotOnlyWhenGrabsAreAllowed)
{
    PaintRoot(display, 0x000000);
    // placed so that a window-sized shot read at the window's place would be empty
    const int x = 400, y = 300, w = 360, h = 270;
    const Window saver = MakeWindow(display, x, y, w, h);
    // a shot of the whole screen: only the part under the window is magenta
    const unsigned long screenShot = MakeScreenPixmap(display, kYellow, kMagenta, x, y, w, h);
    // a shot of the window's own area, as xscreensaver takes one per monitor
    const Pixmap windowShot = XCreatePixmap(display, saver, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                            static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
    GC gc = XCreateGC(display, windowShot, 0, nullptr);
    XSetForeground(display, gc, kMagenta);
    XFillRectangle(display, windowShot, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFreeGC(display, gc);
    char window[32] = {};
    std::snprintf(window, sizeof window, "0x%lx", saver);

    const char* const allowed = "mode: random\ngrabDesktopImages:\tTrue\nlock: False\n";
    const struct {
        const char* xscreensaver;  // null: no ~/.xscreensaver at all
        unsigned long shot;
        double Shares::*ground;
    } cases[] = {
        {allowed, screenShot, &Shares::magenta},
        {allowed, windowShot, &Shares::magenta},
        {"grabDesktopImages: False\n", screenShot, &Shares::green},
        {nullptr, screenShot, &Shares::green},  // absent means no, as Debian ships it
    };
    for (const auto& c : cases) {
        std::remove(home.File(".xscreensaver").c_str());
        if (c.xscreensaver != nullptr) home.Write(".xscreensaver", std::string(c.xscreensaver));
        SetScreenshot(display, saver, c.shot);
        XClearWindow(display, saver);  // nothing left of the run before
        ChildProcess tarvo;
        ASSERT_TRUE(tarvo.Start(Arguments({"--root"}), Environment({std::string("XSCREENSAVER_WINDOW=") + window})));
        const Shares seen = WaitForGround(display, [&] { return saver; }, c.ground);
        const std::string text = std::string(c.xscreensaver != nullptr ? c.xscreensaver : "(none)") +
                                 (c.shot == windowShot ? " window shot" : " screen shot");
        EXPECT_GT(seen.*c.ground, 0.5) << text << " magenta " << seen.magenta << " green " << seen.green;
        EXPECT_LT(seen.yellow, 0.02) << text;  // cropped to the window's place
        if (c.ground != &Shares::magenta) {
            EXPECT_LT(seen.magenta, 0.02) << text;
        }
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(3.0), 128 + SIGTERM) << tarvo.output;
        // xscreensaver's log says why the screen is not shown, and what is
        const std::string said = "tarvo: the screen is not the ground: xscreensaver's desktop grabs are off "
                                 "(grabDesktopImages in ~/.xscreensaver); the ground is " +
                                 data.File("backgrounds/default.jpg") + "\n";
        if (c.ground == &Shares::magenta) {
            EXPECT_EQ(tarvo.output.find("the screen is not the ground"), std::string::npos) << tarvo.output;
        } else {
            EXPECT_NE(tarvo.output.find(said), std::string::npos) << text << ": " << tarvo.output;
        }
    }
    XFreePixmap(display, screenShot);
    XFreePixmap(display, windowShot);
    XDestroyWindow(display, saver);
    XSync(display, False);
}

// xscreensaver's dialog writes "--ground-folder ~/Pictures" (its Browse...
// button a picture's path), its daemon runs the hack without a shell, and its
// own imageDirectory names the folder its picture hacks show.
TEST_F(GroundCapture, SaverTakesTheDialogsFolderAPictureAndXscreensaversImageDirectory)
{
    PaintRoot(display, 0x000000);
    const Window saver = MakeWindow(display, 100, 100, 320, 240);
    char window[32] = {};
    std::snprintf(window, sizeof window, "0x%lx", saver);
    const std::vector<unsigned char> jpeg = PlainJpeg(0xE0, 0x20, 0xD0);
    home.Write("Pictures/holiday/desk.jpg", jpeg);
    const struct {
        std::vector<std::string> args;
        const char* xscreensaver;
    } cases[] = {
        {{"--ground", "folder", "--ground-folder", "~/Pictures"}, "grabDesktopImages: False\n"},
        {{"-ground", "folder", "-ground-folder", "~/Pictures/holiday/desk.jpg"}, nullptr},
        {{"--ground", "folder"}, "grabDesktopImages:\tFalse\nimageDirectory:\t~/Pictures\n"},
    };
    for (const auto& c : cases) {
        std::remove(home.File(".xscreensaver").c_str());
        if (c.xscreensaver != nullptr) home.Write(".xscreensaver", std::string(c.xscreensaver));
        std::vector<std::string> args = c.args;
        args.push_back("--root");
        XClearWindow(display, saver);
        ChildProcess tarvo;
        ASSERT_TRUE(tarvo.Start(Arguments(args), Environment({std::string("XSCREENSAVER_WINDOW=") + window})));
        const Shares seen = WaitForGround(display, [&] { return saver; }, &Shares::magenta);
        EXPECT_GT(seen.magenta, 0.5) << c.args.back() << " green " << seen.green;
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(3.0), 128 + SIGTERM) << tarvo.output;
    }
    XDestroyWindow(display, saver);
    XSync(display, False);
}

// Leaves one monitor covering the whole screen on the suite's server.
TEST_F(GroundCapture, DesktopSourceAsksXfceForTheMonitorsOwnOutput)
{
    ASSERT_TRUE(SetMonitors(display, {{"LEFT-1", 0, 0, 512, 768, false}, {"RIGHT-2", 512, 0, 512, 768, true}}));
    EXPECT_EQ(MonitorNameAt(10, 10), "LEFT-1");
    EXPECT_EQ(MonitorNameAt(700, 700), "RIGHT-2");
    EXPECT_EQ(MonitorNameAt(2000, 10), "");

    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    ASSERT_TRUE(SetMonitors(display, {{"DP-3", 0, 0, screenW, screenH, true}}));
    const std::vector<unsigned char> jpeg = PlainJpeg(0xE0, 0x20, 0xD0);
    const std::string picture = home.Write("pictures/desk.jpg", jpeg);
    // XFCE 4.12 and later keep the picture under the output's name, older ones under its index
    const std::string script = home.Write("bin/xfconf-query",
                                          "#!/bin/sh\n"
                                          "[ \"$4\" = /backdrop/screen0/monitorDP-3/workspace0/last-image ] || exit 1\n"
                                          "echo '" + picture + "'\n");
    chmod(script.c_str(), 0755);
    PaintRoot(display, 0x000000);
    ChildProcess tarvo;
    ASSERT_TRUE(tarvo.Start(Arguments({"--size", "320x240", "--ground", "desktop"}),
                            Environment({"XDG_CURRENT_DESKTOP=XFCE"})));
    const Shares seen = WaitForGround(display, [&] { return FindTarvoWindow(display); }, &Shares::magenta);
    EXPECT_GT(seen.magenta, 0.5) << "magenta " << seen.magenta << " green " << seen.green;
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(3.0), 128 + SIGTERM) << tarvo.output;
}
