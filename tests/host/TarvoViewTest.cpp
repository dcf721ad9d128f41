// The host view: the settings read with the version reset and the clamp, the
// frame pacing on an exact clock, the main-screen rule, a resize, a scene
// whose Setup fails, and the screen capture at creation.
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Time moves only when a test adds to now, so the outcome of each pacing step does not depend on
// how fast the machine runs.
struct FakeClock {
    double now = 100.0;
};
double ReadClock(void* user) { return static_cast<FakeClock*>(user)->now; }

// The size the surface reports. FixedSize ignores its user pointer and reads these globals, so
// they outlive a test: SetUp puts them back to 256 after a test that resized.
int gSurfaceWidth = 256;
int gSurfaceHeight = 256;
void FixedSize(void*, int* w, int* h)
{
    *w = gSurfaceWidth;
    *h = gSurfaceHeight;
}

// The fixture owns what ViewServices points to: the store, the surface and the clock. Each view is
// a local of a test body and is gone before these members are, so a view must not be kept beyond
// its test.
class TarvoViewTest : public GlTest {
protected:
    TempDir dir;
    std::string resources;
    std::unique_ptr<SettingsStore> store;
    HostSurface surface;
    FakeClock clock;

    void SetUp() override
    {
        GlTest::SetUp();
        resources = WriteResourceFolder(dir, "res");
        store = std::make_unique<SettingsStore>(dir.File("settings.toml"));
        // This is the fixture's own copy, so a test can change the size callback or onMainScreen
        // without touching the shared surface.
        surface = SharedGlSurface();
        surface.getSize = FixedSize;
        gSurfaceWidth = 256;
        gSurfaceHeight = 256;
    }

    // Gives the plain set of services, with neither overrides nor a screen capture filled in. A
    // test that needs one of them, or no clock, changes the returned value before it builds the
    // view.
    ViewServices Services(const std::string& resourceFolder)
    {
        ViewServices s;
        s.surface = &surface;
        s.store = store.get();
        s.clock = ReadClock;
        s.clockUser = &clock;
        s.resourceFolder = resourceFolder;
        s.userCarFolder = dir.File("cars") + "/";
        return s;
    }

    // Puts the current version in the store so that initWithFrame keeps the values instead of
    // resetting them. They are set in memory and not saved to the file. CarSize 70 differs from
    // the default 50, so an unexpected reset shows up.
    void StoreCurrentVersion(int64_t numCars)
    {
        store->SetString("version", "1.0.1a");
        store->SetInteger("NumCars", numCars);
        store->SetInteger("BGType", 1);
        store->SetInteger("CarSize", 70);
    }
};

}  // namespace

TEST_F(TarvoViewTest, FirstRunWritesEveryDefault)
{
    TarvoView view(Services(resources));
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    // Read back through a second store, so that the defaults are known to have reached the disk.
    SettingsStore saved(store->path());
    ASSERT_TRUE(saved.Load(nullptr));
    EXPECT_EQ(saved.GetString("version"), "1.0.1a");
    EXPECT_FALSE(saved.GetBool("MainMonitorOnly"));
    EXPECT_TRUE(saved.Has("CarSelection"));
    EXPECT_EQ(saved.GetInteger("BGType"), 0);
    EXPECT_EQ(saved.GetInteger("BGRes"), 1);
    EXPECT_EQ(saved.GetString("BGPath"), kDefaultPicturesFolder);
    EXPECT_TRUE(saved.GetBool("TileBG"));
    EXPECT_TRUE(saved.GetBool("WantSky"));
    EXPECT_EQ(saved.GetInteger("NumCars"), 5);
    EXPECT_EQ(saved.GetInteger("CarSize"), 50);
    EXPECT_EQ(saved.GetInteger("NumSkids"), 1000);

    const SETTINGS& s = view.mySettings;
    EXPECT_EQ(s.NUM_CARS, 5);
    EXPECT_EQ(s.NUM_SKIDS, 1000);
    EXPECT_EQ(s.CARSIZE, 50);
    EXPECT_TRUE(s.TILEBG);
    EXPECT_TRUE(s.WANTSKY);
    EXPECT_EQ(s.BGRES, 1);
    EXPECT_STREQ(s.BGPath, kDefaultPicturesFolder);
    ASSERT_NE(s.dataSelection, nullptr);
    EXPECT_STREQ(s.dataSelection, "");
    EXPECT_EQ(s.selectionSize, 1);
    // nothing captures the screen here, so the ground falls back to the desktop picture
    EXPECT_EQ(s.BGTYPE, 1);
    // The fallback to 1 is made in the settings of this run only; the file still holds 0.
    EXPECT_EQ(saved.GetInteger("BGType"), 0);
}

TEST_F(TarvoViewTest, OtherVersionTextsResetEverything)
{
    // The version must match exactly: a missing letter, another case or a leading space is enough
    // for a reset.
    for (const char* version : {"1.0.1", "1.0.1A", " 1.0.1a", "2"}) {
        // Needed in every round, because the reset of the round before left 5 and 50 in the store.
        // With 3 and 70 put back, the checks below can tell a reset from no reset. The version is
        // overwritten afterwards, as this call sets the current one.
        StoreCurrentVersion(3);
        store->SetString("version", version);
        TarvoView view(Services(resources));
        ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
        EXPECT_EQ(view.mySettings.NUM_CARS, 5) << version;
        EXPECT_EQ(view.mySettings.CARSIZE, 50) << version;
        EXPECT_EQ(store->GetString("version"), "1.0.1a");
    }
}

TEST_F(TarvoViewTest, CarCountIsClampedToFiveAndNotRaised)
{
    const struct {
        int64_t stored;
        int64_t expected;
    } cases[] = {{12, 5}, {5, 5}, {3, 3}, {0, 0}, {-2, 0}};  // below the range: its low end
    for (const auto& c : cases) {
        StoreCurrentVersion(c.stored);
        TarvoView view(Services(resources));
        ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
        EXPECT_EQ(view.mySettings.NUM_CARS, c.expected) << c.stored;
        // Still the stored 70, so the car count was clamped and not replaced by a reset.
        EXPECT_EQ(view.mySettings.CARSIZE, 70);
        EXPECT_EQ(store->GetInteger("NumCars"), c.stored) << "the stored value is not rewritten";
    }
}

TEST_F(TarvoViewTest, CommandLineOverridesAreNotSaved)
{
    StoreCurrentVersion(2);
    SettingOverrides overrides;
    // The stored count is 2, so the 5 expected below can only come from this 9 after the clamp.
    overrides.Number(Setting::NumCars) = 9;
    overrides.Switch(Setting::WantSky) = false;
    ViewServices services = Services(resources);
    services.overrides = &overrides;
    TarvoView view(services);
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    EXPECT_EQ(view.mySettings.NUM_CARS, 5);  // the clamp applies to an override too
    EXPECT_FALSE(view.mySettings.WANTSKY);
    // Nothing has saved the store: the helper changes memory only, and a current version calls for
    // no reset. If the view wrote its overrides, NumCars would turn up in this file.
    SettingsStore saved(store->path());
    saved.Load(nullptr);
    EXPECT_FALSE(saved.Has("NumCars"));
}

TEST_F(TarvoViewTest, PacingDrawsAtMostEverySixtiethAndSkipsAfterAStall)
{
    StoreCurrentVersion(0);
    TarvoView view(Services(resources));
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    view.startAnimation();

    view.animateOneFrame();  // builds the scene and draws nothing more
    ASSERT_NE(view.ssMain, nullptr);
    ASSERT_TRUE(view.ssMain->ready);
    EXPECT_DOUBLE_EQ(view.ssMain->elapsed, 0.0);

    // A call that comes too soon leaves the time base alone, so its time is not lost: 10 ms is
    // under 1/60 s, and the next 10 ms make 20 ms, which is drawn as one step. In the same way
    // 0.015 and 0.0285714 add up to 0.0435714, taking elapsed from 0.020 to 0.0635714. The stall
    // does move the base, so its 2.5 s never reach the scene.
    const struct {
        double advance;
        double elapsedAfter;
        const char* what;
    } steps[] = {
        {0.010, 0.0, "10 ms after the set-up: too soon"},
        {0.010, 0.020, "20 ms after it: drawn"},
        {0.015, 0.020, "15 ms later: too soon"},
        {0.0285714, 0.0635714, "the host's 1/35 s: drawn"},
        {2.5, 0.0635714, "a 2.5 s stall: clock re-based, nothing drawn"},
        {0.03, 0.0935714, "the next call draws a small step"},
    };
    for (const auto& step : steps) {
        clock.now += step.advance;
        view.animateOneFrame();
        EXPECT_NEAR(view.ssMain->elapsed, step.elapsedAfter, 1e-9) << step.what;
    }
    // The last step is 0.03 and not 2.53, as the stall was dropped and not carried over.
    EXPECT_NEAR(view.ssMain->frameTime, 0.03, 1e-9);
}

// On the wall clock nothing is gained by waiting a frame after the set-up:
// the call that builds the scene shows its first frame, one frame interval on.
TEST_F(TarvoViewTest, OnTheWallClockTheSetUpCallShowsTheFirstFrame)
{
    StoreCurrentVersion(0);
    ViewServices services = Services(resources);
    // Without a clock function the view uses the wall clock, and the set-up call then presents a
    // frame at once.
    services.clock = nullptr;
    TarvoView view(services);
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    view.startAnimation();
    view.animateOneFrame();
    ASSERT_NE(view.ssMain, nullptr);
    EXPECT_EQ(view.framesPresented, 1);
    // One interval is what the scene is advanced by, however long the set-up took.
    EXPECT_NEAR(view.ssMain->elapsed, TarvoView::kAnimationInterval, 0.01);
}

TEST_F(TarvoViewTest, ViewOffTheMainScreenStaysBlackWhenAskedTo)
{
    StoreCurrentVersion(0);
    // Both conditions are needed: the setting is on and the surface is not on the main screen.
    // They are in place before the view is created.
    store->SetBool("MainMonitorOnly", true);
    surface.onMainScreen = false;
    TarvoView view(Services(resources));
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    view.startAnimation();
    EXPECT_FALSE(view.ThisScreenIsOn);
    // A tenth of a second is well past the frame interval, so it is not the pacing that keeps the
    // scene from being built.
    clock.now += 0.1;
    view.animateOneFrame();
    EXPECT_FALSE(view.animating);
    EXPECT_EQ(view.ssMain, nullptr);
    // Starts at 1 so that a read that wrote nothing would give a sum of 3 and fail, instead of
    // passing for black.
    unsigned char pixel[4] = {1, 1, 1, 1};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

TEST_F(TarvoViewTest, ResizeReachesTheSceneOnTheNextFrame)
{
    StoreCurrentVersion(0);
    TarvoView view(Services(resources));
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    view.startAnimation();
    view.animateOneFrame();
    ASSERT_NE(view.ssMain, nullptr);
    EXPECT_EQ(view.ssMain->width, 256);

    // The surface has to report the new size as well as setFrameSize being called, as a real
    // window would do.
    gSurfaceWidth = 200;
    gSurfaceHeight = 100;
    view.setFrameSize(200, 100);
    // The resize only marks the GL state as out of date. The scene keeps its 256 until a frame is
    // drawn, which is why the clock is moved on by 0.03 s, more than the 1/60 s below which a call
    // is skipped.
    EXPECT_FALSE(view.glReady);
    EXPECT_EQ(view.ssMain->width, 256);
    clock.now += 0.03;
    view.animateOneFrame();
    EXPECT_EQ(view.ssMain->width, 200);
    EXPECT_EQ(view.ssMain->height, 100);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
}

TEST_F(TarvoViewTest, SceneWithoutItsArchiveKeepsRunningAndShowsBlack)
{
    StoreCurrentVersion(0);
    TarvoView view(Services(dir.File("no-such-folder")));
    ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, false));
    view.startAnimation();
    view.animateOneFrame();
    ASSERT_NE(view.ssMain, nullptr);
    // The two flags differ here: initialized is set although the scene's set-up failed, and ready
    // tells whether it succeeded.
    EXPECT_TRUE(view.initialized);
    EXPECT_FALSE(view.ssMain->ready);
    EXPECT_EQ(view.ssMain->groundTexture, 0u);
    // Each step is longer than 1/60 s, so none of the five calls is dropped by the pacing.
    for (int i = 0; i < 5; ++i) {
        clock.now += 0.03;
        view.animateOneFrame();
    }
    EXPECT_GT(view.ssMain->elapsed, 0.0);  // updated all the same
    unsigned char pixel[4] = {1, 1, 1, 1};
    glReadPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

namespace {

// A screen capture service that hands out a fresh texture, or none.
struct FakeCapture {
    bool yields = true;
    // Stays at -1 if the view never asks for a capture, a value no case expects.
    int detailAsked = -1;
    uint32_t name = 0;
};
uint32_t Capture(void* user, int detail, std::string*)
{
    auto* capture = static_cast<FakeCapture*>(user);
    capture->detailAsked = detail;
    capture->name = 0;
    // Only a name is generated, with no image behind it. That is enough, as the test compares
    // names; 0 stands for no capture, and glGenTextures does not return it.
    if (capture->yields) glGenTextures(1, &capture->name);
    return capture->name;
}

}  // namespace

TEST_F(TarvoViewTest, ScreenCaptureAtCreationBecomesTheGround)
{
    const struct {
        bool preview;
        bool yields;
        int detail;      // what the capture is asked for
        int32_t bgType;  // for the run
    } cases[] = {
        {false, true, 2, 0},
        {true, true, 0, 0},    // the preview always gets the low detail
        {false, false, 2, 1},  // nothing captured: the desktop's picture instead
    };
    for (const auto& c : cases) {
        // Set by hand because StoreCurrentVersion stores BGType 1, while the capture belongs to
        // source 0. The stored detail of 2 is what a full view must ask for, and the preview must
        // turn into 0.
        store->SetString("version", "1.0.1a");
        store->SetInteger("BGType", 0);
        store->SetInteger("BGRes", 2);
        FakeCapture capture;
        capture.yields = c.yields;
        ViewServices services = Services(resources);
        services.captureScreen = Capture;
        services.captureUser = &capture;
        TarvoView view(services);
        ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, c.preview));
        // Checked before the animation starts, so the capture has to happen within initWithFrame
        // and not when the scene is built.
        EXPECT_EQ(capture.detailAsked, c.detail) << c.preview;
        EXPECT_EQ(view.mySettings.BGTYPE, c.bgType);
        EXPECT_EQ(store->GetInteger("BGType"), 0) << "the stored source is kept";
        view.startAnimation();
        view.animateOneFrame();  // builds the scene
        ASSERT_NE(view.ssMain, nullptr);
        if (c.yields) {
            // The scene uses the very texture the service handed out, not one of its own.
            EXPECT_EQ(view.ssMain->groundTexture, capture.name);
        }
    }
}
