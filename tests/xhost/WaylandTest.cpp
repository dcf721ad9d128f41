// tarvo --fullscreen under a Wayland compositor: Debian's weston, nested in
// the test's own Xvfb (its headless backend offers no seat, and SDL's Wayland
// driver crashes while starting without one). Tarvo, with no X display of its
// own, covers weston's output, animates, keeps running while the pointer rests
// on the output, and ends on a key press, or by SIGTERM.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

class Wayland : public XHostTest {
protected:
    void SetUp() override
    {
        XHostTest::SetUp();
        if (access("/usr/bin/weston", X_OK) != 0) GTEST_SKIP() << "weston is not installed";
        // weston wants its runtime folder private
        chmod(runtime.path().c_str(), 0700);
        ASSERT_TRUE(weston.Start({"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--width=640",
                                  "--height=480", "--idle-time=0", "--socket=tarvo-test"},
                                 {"DISPLAY=" + server->display, "XDG_RUNTIME_DIR=" + runtime.path()}));
        if (!WaitUntil(10.0, [&] { return (output = TopLevelNamed(display, "Weston Compositor")) != 0; }) ||
            !WaitUntil(5.0, [&] { return access(runtime.File("tarvo-test").c_str(), F_OK) == 0; })) {
            weston.Wait(0.0);
            GTEST_SKIP() << "weston did not start here: " << weston.output;
        }
        SleepSeconds(0.5);  // its desktop shell paints the background
        desktop = WindowPixels(display, output);
    }

    // tarvo with no X display, only the compositor's socket
    bool StartTarvo(ChildProcess* tarvo)
    {
        std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY=tarvo-test",
                                                "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                                "XDG_DATA_HOME=" + home.File("data")};
        // Under AddressSanitizer memory errors still count, leaks do not: the
        // Wayland libraries SDL loads and unloads leave records at exit that
        // no suppression can name, their module being gone.
        if (kAddressSanitizer) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        return tarvo->Start({"/usr/bin/env", "-u", "DISPLAY", TarvoProgram(), "--fullscreen", "--fps"}, environment);
    }

    // Tarvo covers the output and its picture moves.
    void ExpectDrawing(ChildProcess* tarvo)
    {
        EXPECT_TRUE(WaitUntil(15.0, [&] { return ShareChanged(desktop, WindowPixels(display, output)) > 0.6; }))
            << "weston's output still shows its desktop: " << ShareChanged(desktop, WindowPixels(display, output));
        const auto one = WindowPixels(display, output);
        EXPECT_TRUE(WaitUntil(5.0, [&] { return ShareChanged(one, WindowPixels(display, output)) > 0.0; }))
            << "the picture did not move";
        ASSERT_TRUE(tarvo->Running()) << tarvo->output;
    }

    TempDir runtime;
    TempDir home;
    ChildProcess weston;
    Window output = 0;
    std::vector<unsigned long> desktop;
};

}  // namespace

TEST_F(Wayland, FullscreenCoversTheOutputAndEndsOnAKeyOrBySigterm)
{
    // weston passes the X server's input on to its clients
    const auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        ChildProcess tool;
        return tool.Start(args, {"DISPLAY=" + server->display}) ? tool.Wait(5.0) : -1;
    };
    {
        SCOPED_TRACE("a key");
        // the pointer rests on the output (Xvfb puts it in the middle of its
        // screen): the surface's enter event is no move
        ASSERT_EQ(xdotool({"mousemove", "512", "384"}), 0);
        ChildProcess tarvo;
        ASSERT_TRUE(StartTarvo(&tarvo));
        ExpectDrawing(&tarvo);
        // a key that comes before weston has given the new surface the
        // keyboard goes elsewhere: press again until one arrives
        for (int i = 0; i < 10 && tarvo.Running(); ++i) {
            ASSERT_EQ(xdotool({"key", "space"}), 0);
            WaitUntil(0.5, [&] { return !tarvo.Running(); });
        }
        EXPECT_EQ(tarvo.Wait(1.0), 0) << tarvo.output;
    }
    {
        SCOPED_TRACE("SIGTERM");
        ChildProcess tarvo;
        ASSERT_TRUE(StartTarvo(&tarvo));
        ExpectDrawing(&tarvo);
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(5.0), 128 + SIGTERM) << tarvo.output;
    }
    weston.Signal(SIGTERM);
    weston.Wait(5.0);
}
