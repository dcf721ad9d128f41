// The built program with --fullscreen on an X screen split into several
// monitors: one window of its own on each monitor, each drawing its scene,
// and SIGTERM ends the whole run.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <csignal>
#include <string>
#include <vector>

namespace {

// Runs the program in fullscreen against made-up monitor layouts on one X screen and judges it
// from outside, by the windows under the root, the pixels on the screen and the exit status. Each
// case goes through the same order: set the monitors, start the program, wait until the expected
// number of windows is mapped, check the picture, end the program, and wait until its windows are
// gone. That last wait matters because the next case counts windows by name on the same display.
// One test ends the program by signal, the other by pointer motion sent through xdotool.
struct Placed {
    int x, y, width, height;
};

// Where the mapped top-level windows called "Tarvo" are.
std::vector<Placed> TarvoWindows(Display* display)
{
    std::vector<Placed> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are looked at, so the positions found below are root
    // coordinates and compare directly with a monitor's. A failed query gives an empty list, the
    // same as no windows.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attrs = {};
        char* name = nullptr;
        // IsViewable leaves out windows that exist but are not mapped, so the count rises only
        // once a window can be seen.
        if (XGetWindowAttributes(display, children[i], &attrs) == 0 || attrs.map_state != IsViewable) continue;
        if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
        if (std::string(name) == "Tarvo") found.push_back({attrs.x, attrs.y, attrs.width, attrs.height});
        XFree(name);
    }
    // Xlib allocates the child list and each fetched name, and the caller frees both.
    if (children != nullptr) XFree(children);
    return found;
}

class SeveralMonitors : public XHostTest {
protected:
    // The cases of one test share this home, while gtest builds a new fixture, and so a new home,
    // for the next test.
    TempDir home;

    // xdotool, whose pointer motion comes through XTEST as a VNC server's or
    // a remote desktop's does
    bool Xdotool(const std::vector<std::string>& args) const
    {
        ChildProcess tool;
        std::vector<std::string> command = {"/usr/bin/xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        // False both when xdotool cannot be started and when it exits with an error, so a caller's
        // ASSERT covers the two.
        return tool.Start(command, {"DISPLAY=" + server->display}) && tool.Wait(60.0) == 0;
    }
};

}  // namespace

TEST_F(SeveralMonitors, FullscreenDrawsOnEveryMonitorAndEndsOnSigterm)
{
    struct Case {
        const char* what;
        std::vector<FakeMonitor> monitors;
        // Differs from monitors in the third case: WHOLE spans 1024x768 and overlaps both halves,
        // so three monitors must give just two windows.
        std::vector<FakeMonitor> views;  // the monitors that get a window
        std::vector<std::string> extra;
    };
    const FakeMonitor left = {"LEFT", 0, 0, 512, 768, false}, right = {"RIGHT", 512, 0, 512, 768, true};
    // The widths add up to the same 1024 as the two halves: 320 + 384 = 704, where THREE starts,
    // and 704 + 320 = 1024.
    const FakeMonitor one = {"ONE", 0, 0, 320, 768, false}, two = {"TWO", 320, 0, 384, 768, true},
                      three = {"THREE", 704, 0, 320, 768, false};
    const FakeMonitor whole = {"WHOLE", 0, 0, 1024, 768, false};
    const Case cases[] = {
        {"two monitors side by side", {left, right}, {left, right}, {}},
        {"three monitors, the middle one primary", {one, two, three}, {one, two, three}, {}},
        {"a monitor of the whole screen besides its two halves", {whole, left, right}, {left, right}, {}},
        {"contexts that share no objects, only what was decoded", {left, right}, {left, right},
         {"--asset-sharing", "decoded"}},
    };
    const Window root = DefaultRootWindow(display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetMonitors(display, c.monitors));
        ChildProcess tarvo;
        std::vector<std::string> args = {TarvoProgram(), "--fullscreen", "--ground", "desktop"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(tarvo.Start(args,
                                {"DISPLAY=" + server->display, "HOME=" + home.path(),
                                 "XDG_CONFIG_HOME=" + home.File("config"), "XDG_DATA_HOME=" + home.File("data")}));
        // The count must match exactly, so a surplus window fails as well as a lacking one. EXPECT
        // lets the loop below go on and name the monitor that was left out.
        EXPECT_TRUE(WaitUntil(15.0, [&] { return TarvoWindows(display).size() == c.views.size(); }))
            << TarvoWindows(display).size() << " windows for " << c.views.size() << " monitors";
        std::vector<Placed> windows = TarvoWindows(display);
        for (const FakeMonitor& m : c.views) {
            SCOPED_TRACE(m.name);
            // Position and size must both be equal: one window stretched over the whole screen
            // covers neither LEFT nor RIGHT here.
            bool covered = false;
            for (const Placed& w : windows)
                covered = covered || (w.x == m.x && w.y == m.y && w.width == m.width && w.height == m.height);
            EXPECT_TRUE(covered) << "no window of its own on the monitor";
            const long area = static_cast<long>(m.width) * m.height;
            // Counts on the root within the monitor's rectangle, so it sees what the screen shows
            // there. For a 512x768 monitor more than 98304 of 393216 pixels must be lit.
            EXPECT_TRUE(WaitUntil(15.0, [&] {
                return CountLitPixels(display, root, m.x, m.y, m.width, m.height) > area / 4;
            })) << "the monitor stayed dark";
        }
        // Checked before the signal, so a program that ended by itself is reported here with its
        // output and not as a wrong exit status.
        ASSERT_TRUE(tarvo.Running()) << tarvo.output;
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(5.0), 128 + SIGTERM) << tarvo.output;
        EXPECT_TRUE(WaitUntil(5.0, [&] { return TarvoWindows(display).empty(); })) << "a window stayed behind";
    }
}

TEST_F(SeveralMonitors, FullscreenEndsWhenThePointerMovesThroughXtest)
{
    const FakeMonitor left = {"LEFT", 0, 0, 512, 768, true}, right = {"RIGHT", 512, 0, 512, 768, false};
    const struct {
        const char* what;
        std::vector<FakeMonitor> monitors;
        size_t windows;
        // Root coordinates, kept as text because they go straight to xdotool. Jitter lies at most
        // 3 pixels from start on either axis, move 30 to 60 pixels from it.
        std::vector<std::string> start, jitter, move;  // pointer places
    } cases[] = {
        {"one monitor", {{"WHOLE", 0, 0, 1024, 768, true}}, 1, {"300", "300"}, {"302", "301"}, {"340", "300"}},
        // the motion lands in the right monitor's window, whose own
        // coordinates start at 0 again: measured on the desktop, it moved
        {"two monitors, into the other one", {left, right}, 2, {"500", "300"}, {"503", "302"}, {"530", "300"}},
        {"two monitors, within the second", {left, right}, 2, {"700", "300"}, {"698", "300"}, {"700", "360"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetMonitors(display, c.monitors));
        // The pointer is put in place before the program starts, so this jump is not motion the
        // program could see.
        ASSERT_TRUE(Xdotool({"mousemove", c.start[0], c.start[1]}));
        ChildProcess tarvo;
        ASSERT_TRUE(tarvo.Start({TarvoProgram(), "--fullscreen", "--ground", "desktop", "--cars", "1"},
                                {"DISPLAY=" + server->display, "HOME=" + home.path(),
                                 "XDG_CONFIG_HOME=" + home.File("config"), "XDG_DATA_HOME=" + home.File("data")}));
        ASSERT_TRUE(WaitUntil(60.0, [&] { return TarvoWindows(display).size() == c.windows; })) << tarvo.output;
        // the windows are up and drawing before the pointer moves
        ASSERT_TRUE(WaitUntil(60.0, [&] {
            return CountLitPixels(display, DefaultRootWindow(display), 0, 0, 1024, 768) > 1024 * 768 / 4;
        }));
        // a pixel or two is not the user coming back
        ASSERT_TRUE(Xdotool({"mousemove", c.jitter[0], c.jitter[1]}));
        // Returns early only if the program ends, so a passing case spends the full half second
        // here.
        EXPECT_FALSE(WaitUntil(0.5, [&] { return !tarvo.Running(); })) << "a jitter ended it";
        ASSERT_TRUE(Xdotool({"mousemove", c.move[0], c.move[1]}));
        // Ending on pointer motion is a normal exit with 0, unlike the 128 + signal number of the
        // other test.
        EXPECT_EQ(tarvo.Wait(60.0), 0) << tarvo.output;
        // Reached with a live program only when the wait above ran out; it is then ended so that
        // its windows do not disturb the next case.
        if (tarvo.Running()) tarvo.Signal(SIGTERM), tarvo.Wait(5.0);
        EXPECT_TRUE(WaitUntil(5.0, [&] { return TarvoWindows(display).empty(); })) << "a window stayed behind";
    }
}
