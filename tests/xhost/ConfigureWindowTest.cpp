// tarvo --configure on a private Xvfb: the settings window opens and draws,
// and a SIGTERM closes it, ending by that signal, without storing the controls.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Bounds a hang only: each wait ends as soon as what it waits for is there,
// however slowly a loaded machine gets there.
constexpr double kHang = 60.0;

// xdotool with its input through XTEST on the test's server.
bool Xdotool(const std::string& display, const std::vector<std::string>& args)
{
    ChildProcess tool;
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return tool.Start(command, {"DISPLAY=" + display}) && tool.Wait(kHang) == 0;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigureWindow : public XHostTest {
protected:
    void SetUp() override
    {
        XHostTest::SetUp();
        home = homeDir.path();
    }
    TempDir homeDir;  // removed with everything in it
    std::string home;
};

}  // namespace

TEST_F(ConfigureWindow, OpensDrawsAndClosesOnSigterm)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start({TarvoProgram(), "--configure"},
                            {"DISPLAY=" + server->display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                             "XDG_DATA_HOME=" + home + "/data"}));
    Window window = 0;
    ASSERT_TRUE(WaitUntil(kHang, [&] { return (window = TopLevelNamed(display, "Tarvo settings")) != 0; }))
        << child.output;
    EXPECT_TRUE(WaitUntil(kHang, [&] { return CountLitPixels(display, window) > 0; }));
    ASSERT_TRUE(child.Running());

    // a first run resets the settings file, as the screen saver would; the
    // window itself stores nothing until Save
    const std::string settings = home + "/config/tarvo/qmTarvoSS.toml";
    const std::string before = FileText(settings);
    EXPECT_NE(before.find("1.0.1a"), std::string::npos);

    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(kHang), 128 + SIGTERM) << child.output;
    EXPECT_EQ(FileText(settings), before);
}

// The Tab walk's order at the top of the panel: the fold button, the preview's
// Animate box, the Cars section's header, then each number as its slider and
// its field, then the first car type's check box.
constexpr int kTabsToCarCountField = 5;
constexpr int kTabsOnToFirstCarType = 5;


TEST_F(ConfigureWindow, KeyboardSwitchesACarTypeOffSetsTwoCarsAndEnterSaves)
{
    const std::string stats = home + "/preview.json";
    ChildProcess child;
    ASSERT_TRUE(child.Start({TarvoProgram(), "--configure", "--stats", stats},
                            {"DISPLAY=" + server->display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                             "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                             "TARVO_SCALE=1"}));
    Window window = 0;
    ASSERT_TRUE(WaitUntil(kHang, [&] { return (window = TopLevelNamed(display, "Tarvo settings")) != 0; }))
        << child.output;
    // the class the desktop entry's StartupWMClass names
    XClassHint hint = {};
    ASSERT_NE(XGetClassHint(display, window, &hint), 0);
    EXPECT_STREQ(hint.res_class, "tarvo-settings");
    XFree(hint.res_name);
    XFree(hint.res_class);
    // the preview's first world, five cars
    ASSERT_TRUE(WaitUntil(kHang, [&] { return FileText(stats).find("\"cars\"") != std::string::npos; }))
        << child.output;
    const std::string settings = home + "/config/tarvo/qmTarvoSS.toml";
    const std::string before = FileText(settings);

    const std::string id = std::to_string(window);
    ASSERT_TRUE(Xdotool(server->display, {"windowfocus", "--sync", id}));
    const auto carsInPreview = [&] {
        const std::string text = FileText(stats);
        size_t count = 0;
        for (size_t at = text.find("\"rotationY\""); at != std::string::npos; at = text.find("\"rotationY\"", at + 1))
            ++count;
        return count;
    };
    // the number, then Tab away from its field: the preview follows before
    // anything is stored, and the next keys wait for it
    std::vector<std::string> keys = {"key", "--delay", "150"};
    for (int i = 0; i < kTabsToCarCountField; ++i) keys.push_back("Tab");
    keys.push_back("2");
    keys.push_back("Tab");
    ASSERT_TRUE(Xdotool(server->display, keys));
    ASSERT_TRUE(WaitUntil(kHang, [&] { return carsInPreview() == 2; })) << FileText(stats);
    EXPECT_EQ(FileText(settings), before);

    keys = {"key", "--delay", "150"};
    for (int i = 1; i < kTabsOnToFirstCarType; ++i) keys.push_back("Tab");
    keys.push_back("space");
    keys.push_back("Return");
    ASSERT_TRUE(Xdotool(server->display, keys));
    ASSERT_EQ(child.Wait(kHang), 0) << child.output;
    const std::string saved = FileText(settings);
    EXPECT_NE(saved.find("NumCars = 2"), std::string::npos) << saved;
    // the first car type, off: its file name, then the two marks that end the list
    const size_t selection = saved.find("CarSelection = \"");
    ASSERT_NE(selection, std::string::npos) << saved;
    const std::string stored = saved.substr(selection + 16, saved.find('"', selection + 16) - selection - 16);
    EXPECT_EQ(stored.find("#"), stored.size() - 3) << stored;
    EXPECT_NE(stored.find(".car###"), std::string::npos) << stored;
    EXPECT_EQ(carsInPreview(), 2u);
}
