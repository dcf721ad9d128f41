// tarvo --configure on a private Xvfb: the settings window opens and draws,
// and a SIGTERM closes it, ending by that signal, without storing the controls.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#undef None

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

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
    ASSERT_TRUE(WaitUntil(10.0, [&] { return (window = TopLevelNamed(display, "Tarvo settings")) != 0; }))
        << child.output;
    EXPECT_TRUE(WaitUntil(10.0, [&] { return CountLitPixels(display, window) > 0; }));
    ASSERT_TRUE(child.Running());

    // a first run resets the settings file, as the screen saver would; the
    // window itself stores nothing until Save
    const std::string settings = home + "/config/tarvo/qmTarvoSS.toml";
    const std::string before = FileText(settings);
    EXPECT_NE(before.find("1.0.1a"), std::string::npos);

    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(10.0), 128 + SIGTERM) << child.output;
    EXPECT_EQ(FileText(settings), before);
}
