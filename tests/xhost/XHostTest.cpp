// One Xvfb per test suite; each test opens its own connection and leaves the
// saver variable unset.
#include "XHostTest.h"

#include <X11/Xlib.h>

#include <cstdlib>

XvfbServer* XHostTest::server = nullptr;

namespace {
// Tarvo's windows come and go while a test looks at them (SDL makes and drops
// windows of its own while it starts): a window gone between listing it and
// reading its name is not a failure, and Xlib's default handler would end
// the whole test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
XErrorHandler previousHandler = nullptr;
}  // namespace

void XHostTest::SetUpTestSuite()
{
    server = new XvfbServer;
    if (!server->Start(1024, 768)) ADD_FAILURE() << server->error;
}

void XHostTest::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

void XHostTest::SetUp()
{
    ASSERT_FALSE(server->display.empty()) << "no X server: " << server->error;
    setenv("DISPLAY", server->display.c_str(), 1);
    unsetenv("XSCREENSAVER_WINDOW");
    display = XOpenDisplay(server->display.c_str());
    ASSERT_NE(display, nullptr);
    previousHandler = XSetErrorHandler(IgnoreXErrors);
}

void XHostTest::TearDown()
{
    unsetenv("XSCREENSAVER_WINDOW");
    if (display != nullptr) {
        XCloseDisplay(display);
        XSetErrorHandler(previousHandler);
    }
}
