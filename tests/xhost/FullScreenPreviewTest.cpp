// The settings window's "Preview full screen": the staged program runs full
// screen on the suite's X server over a settings file written from the
// controls as they are (not the user's, which stays as it was), and its
// folder goes when the run ends, by the pointer moving or by the window
// closing.
#include "XHostTest.h"

#include "host/FullScreenPreview.h"
#include "host/SettingsSheet.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A mapped window of the screen's whole size.
bool FullScreenWindowShown(Display* display)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs = {};
        found = XGetWindowAttributes(display, children[i], &attrs) != 0 && attrs.map_state == IsViewable &&
                attrs.width == DisplayWidth(display, DefaultScreen(display)) &&
                attrs.height == DisplayHeight(display, DefaultScreen(display));
    }
    if (children != nullptr) XFree(children);
    return found;
}

class FullScreenPreviewTest : public XHostTest {
protected:
    TempDir home;
    SettingsSheet sheet;
    std::string savedTmp;

    void SetUp() override
    {
        XHostTest::SetUp();
        // the preview's folder goes below the test's own, where a folder left behind shows
        const char* tmp = std::getenv("TMPDIR");
        savedTmp = tmp != nullptr ? tmp : "";
        setenv("TMPDIR", home.path().c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        sheet.defaultCarFolder = home.File("cars") + "/";
        sheet.controls.numCars = 2;
        sheet.controls.bgType = 1;
    }
    void TearDown() override
    {
        if (savedTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", savedTmp.c_str(), 1);
        XHostTest::TearDown();
    }

    int PreviewFolders() const
    {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            n += entry.path().filename().string().rfind("tarvo-preview-", 0) == 0 ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(FullScreenPreviewTest, RunsOverTheControlsAndLeavesNothingWhenItEnds)
{
    for (const bool byPointer : {true, false}) {
        SCOPED_TRACE(byPointer ? "ended by the pointer" : "ended by the window closing");
        FullScreenPreview preview;
        std::string error;
        ASSERT_TRUE(StartFullScreenPreview(&preview, &sheet, TarvoProgram(), &error)) << error;
        EXPECT_EQ(PreviewFolders(), 1);
        // the run's settings are the controls', the version current so that no reset replaces them
        SettingsStore written(preview.folder + "/tarvo/qmTarvoSS.toml");
        ASSERT_TRUE(written.Load(nullptr));
        EXPECT_EQ(written.GetInteger("NumCars"), 2);
        EXPECT_EQ(written.GetInteger("BGType"), 1);
        EXPECT_TRUE(WaitUntil(60.0, [&] { return FullScreenWindowShown(display); })) << "no full-screen window";
        EXPECT_TRUE(FullScreenPreviewRunning(&preview));
        if (byPointer) {
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            Window r = 0, c = 0;
            XQueryPointer(display, DefaultRootWindow(display), &r, &c, &x, &y, &wx, &wy, &mask);
            ChildProcess tool;
            ASSERT_TRUE(tool.Start({"/usr/bin/xdotool", "mousemove", std::to_string(x > 500 ? x - 80 : x + 80),
                                    std::to_string(y)},
                                   {"DISPLAY=" + server->display}));
            EXPECT_EQ(tool.Wait(60.0), 0);
            EXPECT_TRUE(WaitUntil(60.0, [&] { return !FullScreenPreviewRunning(&preview); }));
        } else {
            EndFullScreenPreview(&preview);
        }
        EXPECT_FALSE(FullScreenPreviewRunning(&preview));
        EXPECT_EQ(PreviewFolders(), 0) << "the preview's settings folder stayed";
    }
    // the user's own settings were never written
    EXPECT_FALSE(std::filesystem::exists(home.File("config")));
}
