// tarvo --wallpaper under Debian's sway on its headless backend: the
// background layer covers each output with the moving scene, an output added
// while it runs gets a view of its own, a change of scale keeps the output
// covered (sway 1.7 can neither unplug nor disable a headless output, so an
// output going away is not shown here),
// a full-screen window above it stops its drawing, which comes back when the
// window goes, and SIGTERM ends it. With the screen as the ground, the
// full-screen mode and the wallpaper drive over what the screen showed (a
// solid colour painted by swaybg), read through wlr-screencopy, and so does
// the settings window's preview.
#include "SwayCompositor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace {

// CPU seconds the process has used so far.
double CpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime and stime
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Sway : public testing::Test {
protected:
    void StartSway(const std::string& config)
    {
        if (!sway.Start(config)) GTEST_SKIP() << sway.error;
    }

    // over the desktop's picture, which no desktop of these tests shows
    bool StartWallpaper(ChildProcess* tarvo) { return StartTarvo(tarvo, {"--wallpaper", "--ground", "desktop"}); }

    bool StartTarvo(ChildProcess* tarvo, const std::vector<std::string>& options)
    {
        std::vector<std::string> environment = sway.ClientEnvironment();
        for (const std::string& e : {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                     "XDG_DATA_HOME=" + home.File("data")})
            environment.push_back(e);
        // Under AddressSanitizer memory errors still count, leaks do not:
        // Mesa's Wayland driver, loaded and unloaded, leaves records at exit
        // that no suppression can name, its module being gone.
        if (kAddressSanitizer) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<std::string> args = {"/usr/bin/env", "-u", "DISPLAY", TarvoProgram()};
        args.insert(args.end(), options.begin(), options.end());
        return tarvo->Start(args, environment);
    }

    OutputPicture Picture(const std::string& output)
    {
        OutputPicture picture;
        EXPECT_TRUE(sway.Picture(output, &picture))
            << "grim could not read " << output << (sway.Running() ? "" : ": sway has ended");
        return picture;
    }

    // Tarvo covers the output where it showed the desktop, and its picture moves.
    void ExpectDrawing(ChildProcess* tarvo, const std::string& output, const OutputPicture& desktop)
    {
        EXPECT_TRUE(sway.WaitFor(30.0, [&] { return ShareChanged(desktop, Picture(output)) > 0.6; }))
            << output << " still shows the desktop: " << ShareChanged(desktop, Picture(output));
        const OutputPicture one = Picture(output);
        EXPECT_TRUE(sway.WaitFor(10.0, [&] { return ShareChanged(one, Picture(output)) > 0.0; }))
            << "the picture on " << output << " did not move";
        ASSERT_TRUE(tarvo->Running()) << tarvo->output;
    }

    SwayCompositor sway;
    TempDir home;
};

}  // namespace

TEST_F(Sway, WallpaperCoversEveryOutputAndEndsBySigterm)
{
    StartSway("output HEADLESS-1 resolution 480x360\n");
    const OutputPicture desktop = Picture("HEADLESS-1");
    ChildProcess tarvo;
    ASSERT_TRUE(StartWallpaper(&tarvo));
    ExpectDrawing(&tarvo, "HEADLESS-1", desktop);
    {
        SCOPED_TRACE("an output plugged in at scale 2");
        ASSERT_EQ(sway.Command({"create_output"}), 0);
        ASSERT_EQ(sway.Command({"output", "HEADLESS-2", "resolution", "320x240", "scale", "2"}), 0);
        OutputPicture second;
        ASSERT_TRUE(sway.WaitFor(10.0, [&] { return sway.Picture("HEADLESS-2", &second); }));
        EXPECT_EQ(second.width, 320);
        ExpectDrawing(&tarvo, "HEADLESS-2", OutputPicture{second.width, second.height,
                                                          std::vector<uint32_t>(second.pixels.size(), 0)});
    }
    {
        // sway gives a fractional scale as the next whole one and scales the
        // buffer down: the view is drawn at 2 and still covers the output
        SCOPED_TRACE("the first output's scale changed to 1.5");
        ASSERT_EQ(sway.Command({"output", "HEADLESS-1", "scale", "1.5"}), 0);
        SleepSeconds(0.5);
        ExpectDrawing(&tarvo, "HEADLESS-1", desktop);
    }
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
}

TEST_F(Sway, WallpaperUnderAFullScreenWindowCostsNothingAndComesBack)
{
    if (access("/usr/bin/weston-flower", X_OK) != 0) GTEST_SKIP() << "weston's flower is not installed";
    StartSway("output HEADLESS-1 resolution 480x360\nfor_window [title=\".*\"] fullscreen enable\n");
    const OutputPicture desktop = Picture("HEADLESS-1");
    ChildProcess tarvo;
    ASSERT_TRUE(StartWallpaper(&tarvo));
    ExpectDrawing(&tarvo, "HEADLESS-1", desktop);

    ChildProcess window;
    ASSERT_TRUE(window.Start({"/usr/bin/weston-flower"}, sway.ClientEnvironment()));
    // the flower on white is not the scene: wait until it shows
    const OutputPicture scene = Picture("HEADLESS-1");
    ASSERT_TRUE(sway.WaitFor(20.0, [&] { return ShareChanged(scene, Picture("HEADLESS-1")) > 0.9; }));
    SleepSeconds(0.5);  // a frame asked for before the window came may still be drawn
    const double before = CpuSeconds(tarvo.pid);
    SleepSeconds(2.0);
    // drawing, a frame of this size takes some 10 ms of CPU time: covered,
    // nothing is drawn, whatever the machine's load
    EXPECT_LT(CpuSeconds(tarvo.pid) - before, 0.2) << "the covered wallpaper went on drawing";
    ASSERT_TRUE(tarvo.Running()) << tarvo.output;

    window.Signal(SIGTERM);
    window.Wait(5.0);
    ExpectDrawing(&tarvo, "HEADLESS-1", desktop);
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
}

// swaybg's colour, which no picture of Tarvo's own has in any quantity
constexpr uint32_t kDesktopColour = 0x3366CC;

TEST_F(Sway, FullscreenWithTheScreenAsGroundDrivesOverWhatTheScreenShowed)
{
    if (access("/usr/bin/swaybg", X_OK) != 0) GTEST_SKIP() << "swaybg is not installed";
    StartSway("output HEADLESS-1 resolution 480x360 bg #3366CC solid_color\n");
    ASSERT_TRUE(sway.WaitFor(20.0, [&] { return ShareOfColour(Picture("HEADLESS-1"), kDesktopColour) > 0.99; }))
        << "swaybg did not paint the desktop";
    const OutputPicture desktop = Picture("HEADLESS-1");
    struct Case {
        const char* ground;
        bool screenShown;
    };
    for (const Case& c : {Case{"capture", true}, Case{"desktop", false}}) {
        SCOPED_TRACE(c.ground);
        ChildProcess tarvo;
        ASSERT_TRUE(StartTarvo(&tarvo, {"--fullscreen", "--ground", c.ground, "--no-sky"}));
        // cars over the ground: the picture moves
        const auto moving = [&] {
            const OutputPicture one = Picture("HEADLESS-1");
            return ShareChanged(desktop, one) > 0.0 &&
                   sway.WaitFor(5.0, [&] { return ShareChanged(one, Picture("HEADLESS-1")) > 0.0; });
        };
        ASSERT_TRUE(sway.WaitFor(30.0, moving)) << tarvo.output;
        // the scene may fade in from black, and the desktop's picture is read while it runs
        const auto screenShown = [&] { return ShareOfColour(Picture("HEADLESS-1"), kDesktopColour) > 0.5; };
        if (c.screenShown) {
            EXPECT_TRUE(sway.WaitFor(20.0, screenShown)) << "the ground is not the screen's colour";
        } else {
            SleepSeconds(1.0);
            EXPECT_FALSE(screenShown()) << "the desktop picture came out in the screen's colour";
        }
        tarvo.Signal(SIGTERM);
        EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
        EXPECT_EQ(tarvo.output.find("wlr-screencopy") != std::string::npos, c.screenShown) << tarvo.output;
    }
}

TEST_F(Sway, WallpaperWithTheScreenAsGroundShowsTheDesktopItCovers)
{
    if (access("/usr/bin/swaybg", X_OK) != 0) GTEST_SKIP() << "swaybg is not installed";
    StartSway("output HEADLESS-1 resolution 480x360\n");
    ChildProcess swaybg;
    ASSERT_TRUE(swaybg.Start({"/usr/bin/swaybg", "-c", "#3366CC"}, sway.ClientEnvironment()));
    ASSERT_TRUE(sway.WaitFor(20.0, [&] { return ShareOfColour(Picture("HEADLESS-1"), kDesktopColour) > 0.99; }))
        << "swaybg did not paint the desktop";
    ChildProcess tarvo;
    ASSERT_TRUE(StartTarvo(&tarvo, {"--wallpaper", "--ground", "capture", "--no-sky"}));
    // sway stacks the newer background surface under the older one: the
    // wallpaper shows once swaybg is gone, after Tarvo has read the screen
    ASSERT_TRUE(sway.WaitFor(30.0, [&] { return tarvo.OutputSoFar().find("wlr-screencopy") != std::string::npos; }))
        << tarvo.OutputSoFar();
    swaybg.Signal(SIGTERM);
    swaybg.Wait(5.0);
    const OutputPicture black(OutputPicture{480, 360, std::vector<uint32_t>(480 * 360, 0)});
    ExpectDrawing(&tarvo, "HEADLESS-1", black);
    // the scene may fade in from black
    EXPECT_TRUE(sway.WaitFor(20.0, [&] { return ShareOfColour(Picture("HEADLESS-1"), kDesktopColour) > 0.5; }))
        << "the ground is not the screen's colour";
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
}

TEST_F(Sway, SettingsPreviewWithTheScreenAsGroundShowsWhatTheScreenShowed)
{
    if (access("/usr/bin/swaybg", X_OK) != 0) GTEST_SKIP() << "swaybg is not installed";
    StartSway("output HEADLESS-1 resolution 1280x800 bg #3366CC solid_color\n");
    ASSERT_TRUE(sway.WaitFor(20.0, [&] { return ShareOfColour(Picture("HEADLESS-1"), kDesktopColour) > 0.99; }))
        << "swaybg did not paint the desktop";
    ChildProcess tarvo;
    ASSERT_TRUE(StartTarvo(&tarvo, {"--configure"}));  // the stored ground is the screen, by default
    // the window covers the output: its panel is not the desktop's colour,
    // and the preview beside it shows the screen it was opened over
    const auto previewShowsTheScreen = [&] {
        const double share = ShareOfColour(Picture("HEADLESS-1"), kDesktopColour);
        return share > 0.3 && share < 0.9;
    };
    EXPECT_TRUE(sway.WaitFor(30.0, previewShowsTheScreen))
        << "share of the screen's colour: " << ShareOfColour(Picture("HEADLESS-1"), kDesktopColour);
    tarvo.Signal(SIGTERM);
    EXPECT_EQ(tarvo.Wait(10.0), 128 + SIGTERM) << tarvo.output;
}
