// One Xvfb per test suite; each test opens its own connection and leaves the
// saver variable unset.
#include "XHostTest.h"

#include <X11/Xlib.h>

#include <cstdlib>

XvfbServer* XHostTest::server = nullptr;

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
}

void XHostTest::TearDown()
{
    unsetenv("XSCREENSAVER_WINDOW");
    if (display != nullptr) XCloseDisplay(display);
}
