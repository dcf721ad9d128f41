// tarvo --wallpaper on an X server (the test's own Xvfb): without a desktop
// window the moving scene is drawn into the root window; where a desktop
// window holds the icons, Tarvo maps a desktop window of its own just below
// it. Either way it ends by SIGTERM, the root shows its own background again
// and Tarvo's window goes with it.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

class X11Wallpaper : public XHostTest {
protected:
    bool StartWallpaper(ChildProcess* tarvo)
    {
        // ChildProcess::Start can add variables but not remove them, so env drops WAYLAND_DISPLAY;
        // its full path is needed because execv does not search PATH.
        return tarvo->Start({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", TarvoProgram(), "--wallpaper", "--ground",
                             "desktop"},
                            {"DISPLAY=" + server->display, "HOME=" + home.path(),
                             "XDG_CONFIG_HOME=" + home.File("config"), "XDG_DATA_HOME=" + home.File("data")});
    }

    // The root's children, bottom first.
    std::vector<Window> Stacking()
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> order;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            order.assign(children, children + count);
            XFree(children);
        }
        return order;
    }

    TempDir home;
};

Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

}  // namespace

TEST_F(X11Wallpaper, WithoutADesktopWindowTheRootWindowShowsTheMovingScene)
{
    const Window root = DefaultRootWindow(display);
    const auto before = WindowPixels(display, root);
    ChildProcess tarvo;
    ASSERT_TRUE(StartWallpaper(&tarvo));
    // More than 0.6 of 1024 x 768 means over 471,859 changed pixels. An unreadable picture counts
    // as 0 changed, so the wait simply goes on.
    EXPECT_TRUE(WaitUntil(30.0, [&] { return ShareChanged(before, WindowPixels(display, root)) > 0.6; }))
        << "the root window still shows what it showed: " << tarvo.OutputSoFar();
    const auto one = WindowPixels(display, root);
    EXPECT_TRUE(WaitUntil(10.0, [&] { return ShareChanged(one, WindowPixels(display, root)) > 0.0; }))
        << "the picture did not move";
    ASSERT_TRUE(tarvo.Running()) << tarvo.output;
    tarvo.Signal(SIGTERM);
    // 128 + 15 = 143, whether the signal ended the process or it exited with that code itself;
    // Reap reports both alike.
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
    EXPECT_LT(ShareChanged(before, WindowPixels(display, root)), 0.01) << "the root still shows the last frame";
}

TEST_F(X11Wallpaper, UnderADesktopWindowItMapsADesktopWindowOfItsOwnJustBelow)
{
    // a desktop-icons program's window, as a window manager would list it
    const Window icons = MakeWindow(display, 0, 0, 1024, 768);
    const Atom desktopType = AtomNamed(display, "_NET_WM_WINDOW_TYPE_DESKTOP");
    XChangeProperty(display, icons, AtomNamed(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktopType), 1);
    XChangeProperty(display, DefaultRootWindow(display), AtomNamed(display, "_NET_CLIENT_LIST"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&icons), 1);
    // The child reads these properties over another connection, so they must have reached the
    // server before it starts.
    XSync(display, False);

    ChildProcess tarvo;
    ASSERT_TRUE(StartWallpaper(&tarvo));
    Window own = 0;
    const auto mapped = [&] {
        XWindowAttributes attrs = {};
        own = TopLevelNamed(display, "Tarvo wallpaper");
        return own != 0 && XGetWindowAttributes(display, own, &attrs) && attrs.map_state == IsViewable;
    };
    ASSERT_TRUE(WaitUntil(30.0, mapped)) << tarvo.OutputSoFar();
    const std::vector<Window> order = Stacking();
    // Index from the bottom of the stack: with Tarvo's window at 0, the icons' window must be at
    // 1.
    const auto place = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_EQ(place(own) + 1, place(icons)) << "Tarvo's window is not just below the icons' window";
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, only without data, hence the separate pointer
    // check below.
    ASSERT_EQ(XGetWindowProperty(display, own, AtomNamed(display, "_NET_WM_WINDOW_TYPE"), 0, 1, False, XA_ATOM, &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    // Xlib hands back 32-bit property items as C longs, so the value is read as unsigned long.
    EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), desktopType);
    XFree(data);
    XWindowAttributes attrs = {};
    ASSERT_TRUE(XGetWindowAttributes(display, own, &attrs));
    EXPECT_EQ(attrs.width, 1024);
    EXPECT_EQ(attrs.height, 768);
    // all_event_masks joins the selections of all clients, so it shows Tarvo's even on the test's
    // connection.
    EXPECT_EQ(attrs.all_event_masks & (KeyPressMask | ButtonPressMask | PointerMotionMask), 0)
        << "the wallpaper listens to input";

    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
    XSync(display, False);
    EXPECT_EQ(TopLevelNamed(display, "Tarvo wallpaper"), 0UL) << "Tarvo's window outlived it";
    // The server outlives this test, and a root property outlives the connection that set it.
    XDeleteProperty(display, DefaultRootWindow(display), AtomNamed(display, "_NET_CLIENT_LIST"));
    XDestroyWindow(display, icons);
    XSync(display, False);
}
