// The given-window surface on a private Xvfb: it draws into the window it is
// handed, follows its size, tells the preview apart, finds its monitor, and
// ends the run when the window goes.
#include "XHostTest.h"

#include "platform/Surface.h"

#include <GL/gl.h>
#include <X11/Xlib.h>
#undef None

#include <cstdio>
#include <cstdlib>

namespace {

// Each test makes an ordinary X window, has CreateXWindowSurface wrap it, and checks the result
// from outside, by reading pixels back through the fixture's display or by comparing size, flags
// and screen number. Drawing goes through ClearTo, which makes the surface current, clears it and
// presents it before any pixel is read. A surface is destroyed before its window, except where the
// window's loss is itself under test.
class GlxSurface : public XHostTest {};

// A failed ASSERT here returns from this helper only; the calling test carries on, and its pixel
// checks then run on an undrawn window.
void ClearTo(const HostSurface& surface, float r, float g, float b)
{
    ASSERT_TRUE(surface.MakeCurrent());
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    surface.Present();
}

std::string Hex(Window window)
{
    // Room enough for a 64-bit id: "0x", 16 digits and the terminator take 19 bytes.
    char text[32] = {};
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
}

}  // namespace

TEST_F(GlxSurface, DrawsIntoTheGivenWindowAndFollowsItsSize)
{
    const Window window = MakeWindow(display, 20, 30, 400, 300);
    std::string error;
    HostSurface surface = CreateXWindowSurface(window, false, &error);
    ASSERT_TRUE(surface.valid()) << error;
    EXPECT_FALSE(surface.isPreview);
    int width = 0, height = 0;
    surface.GetSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    ClearTo(surface, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(PixelAt(display, window, 5, 5), 0xFF0000u);
    // The last pixel of a 400 by 300 window, so the drawing must reach the far corner too.
    EXPECT_EQ(PixelAt(display, window, 399, 299), 0xFF0000u);

    XResizeWindow(display, window, 500, 200);
    XSync(display, False);
    // Each Poll takes one result, so other events that come before the resize are passed over.
    EXPECT_TRUE(WaitUntil(2.0, [&] { return surface.Poll() == SurfaceEvent::Resized; }));
    surface.GetSize(&width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(surface.Poll(), SurfaceEvent::None);  // reported once

    ClearTo(surface, 0.0f, 0.0f, 1.0f);
    // Column 499 did not exist at the old width of 400; blue here means the drawing area grew with
    // the window.
    EXPECT_EQ(PixelAt(display, window, 499, 199), 0x0000FFu);
    surface.Destroy();
    XDestroyWindow(display, window);
}

TEST_F(GlxSurface, RootMeansTheSaverWindowWhenThereIsOne)
{
    const Window window = MakeWindow(display, 0, 0, 200, 150);
    // Must be set before the surface is created, since the id passed below is 0 and the window has
    // to come from this variable.
    setenv("XSCREENSAVER_WINDOW", Hex(window).c_str(), 1);
    std::string error;
    HostSurface surface = CreateXWindowSurface(0, true, &error);
    ASSERT_TRUE(surface.valid()) << error;
    // narrow, but not handed over with --window-id: xscreensaver's own window
    EXPECT_FALSE(surface.isPreview);
    ClearTo(surface, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(PixelAt(display, window, 100, 75), 0x00FF00u);
    surface.Destroy();
    XDestroyWindow(display, window);
}

TEST_F(GlxSurface, OnlyANarrowWindowGivenByIdIsThePreview)
{
    // 319 and 320 sit on either side of the limit; the height stays at 120, so width alone
    // decides.
    const std::pair<int, bool> cases[] = {{200, true}, {319, true}, {320, false}, {800, false}};
    for (const auto& [width, preview] : cases) {
        const Window window = MakeWindow(display, 0, 0, width, 120);
        std::string error;
        HostSurface surface = CreateXWindowSurface(window, true, &error);
        ASSERT_TRUE(surface.valid()) << error;
        EXPECT_EQ(surface.isPreview, preview) << width;
        surface.Destroy();
        XDestroyWindow(display, window);
    }
}

TEST_F(GlxSurface, TheWindowGoingAwayEndsTheRun)
{
    const Window window = MakeWindow(display, 0, 0, 300, 200);
    std::string error;
    HostSurface surface = CreateXWindowSurface(window, false, &error);
    ASSERT_TRUE(surface.valid()) << error;
    XDestroyWindow(display, window);
    // Makes the server carry out the destroy before polling starts.
    XSync(display, False);
    EXPECT_TRUE(WaitUntil(2.0, [&] { return surface.Poll() == SurfaceEvent::Quit; }));
    // a late frame into the gone window is refused, not an X error that ends the process
    EXPECT_FALSE(surface.MakeCurrent());
    // Nothing to compare here: both calls only have to return, as Xlib's default error handler
    // would exit the process.
    surface.Present();
    surface.Destroy();
}

TEST_F(GlxSurface, NoWindowOrAMissingOneIsAnError)
{
    std::string error;
    EXPECT_FALSE(CreateXWindowSurface(0, false, &error).valid());
    EXPECT_NE(error.find("--root"), std::string::npos) << error;
    // Keeps the first message from satisfying the next check.
    error.clear();
    EXPECT_FALSE(CreateXWindowSurface(0x7ffffff, false, &error).valid());
    EXPECT_NE(error.find("0x7ffffff"), std::string::npos) << error;
}

// Runs last in this file: the monitors stay set on the suite's server.
TEST_F(GlxSurface, ScreenIsTheMonitorHoldingTheWindowsCentre)
{
    struct Place {
        int x, width;  // the window's place
        bool onRight;  // where its centre is
    };
    // Centres are 100+150=250, 600+150=750 and 300+250=550; the monitors meet at 512, so the last
    // window belongs to the right one.
    const Place places[] = {{100, 300, false}, {600, 300, true}, {300, 500, true}};  // the last spans both
    for (const bool rightIsPrimary : {false, true}) {
        ASSERT_TRUE(SetMonitors(display, {{"LEFT", 0, 0, 512, 768, false},
                                          {"RIGHT", 512, 0, 512, 768, rightIsPrimary}}));
        int screenOf[2] = {-1, -1};
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << "x " << p.x << ", right is primary: " << rightIsPrimary);
            const Window window = MakeWindow(display, p.x, 0, p.width, 400);
            std::string error;
            HostSurface surface = CreateXWindowSurface(window, false, &error);
            ASSERT_TRUE(surface.valid()) << error;
            // none marked: the first monitor is the main one
            EXPECT_EQ(surface.onMainScreen, rightIsPrimary ? p.onRight : !p.onRight);
            EXPECT_TRUE(surface.screenNumber == 0 || surface.screenNumber == 1) << surface.screenNumber;
            // With a primary monitor set, the numbering order is left open; the two monitors must
            // only get different numbers.
            if (!rightIsPrimary) {
                EXPECT_EQ(surface.screenNumber, p.onRight ? 1 : 0);
            }
            screenOf[p.onRight ? 1 : 0] = surface.screenNumber;
            surface.Destroy();
            XDestroyWindow(display, window);
        }
        EXPECT_NE(screenOf[0], screenOf[1]);
    }
}
