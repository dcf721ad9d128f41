// Test support for X hosting: a private Xvfb server started by the test
// itself on a display number it picks, plain X windows to hand to Tarvo,
// pixels read back from them, fake monitors, and child processes with a
// bounded wait.
#pragma once

#include "support/TestSupport.h"

#include <string>
#include <vector>

// Xlib's own names, without its macros (None, Bool, Status) that clash with
// GoogleTest and with SurfaceEvent::None.
typedef struct _XDisplay Display;
typedef unsigned long Window;

// Starts "Xvfb -displayfd" (the server chooses a free display number) and
// points DISPLAY at it; stops it on destruction.
struct XvfbServer {
    int pid = -1;
    std::string display;  // ":N"
    std::string error;

    bool Start(int width, int height);
    void Stop();
    ~XvfbServer() { Stop(); }
};

// The first top-level window whose title (WM_NAME) or class (WM_CLASS) is
// the given text, or 0.
Window TopLevelNamed(Display* display, const char* nameOrClass);
// A mapped top-level window with the screen's default visual.
Window MakeWindow(Display* display, int x, int y, int width, int height);
// Pixels of the window that are not black, after the server has drawn; in
// the whole window, or in the rectangle given.
long CountLitPixels(Display* display, Window window, int x = 0, int y = 0, int width = -1, int height = -1);
// The colour at (x, y) as 0xRRGGBB.
unsigned long PixelAt(Display* display, Window window, int x, int y);
// The window's pixels as 0xRRGGBB, row by row; none when it cannot be read.
std::vector<unsigned long> WindowPixels(Display* display, Window window);
// The share of pixels that differ between two pictures of one size (0 when their sizes differ).
double ShareChanged(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);

struct FakeMonitor {
    const char* name;
    int x, y, width, height;
    bool primary;
};
// Replaces the server's monitors (XRandR 1.5) with the given ones.
bool SetMonitors(Display* display, const std::vector<FakeMonitor>& monitors);

// A program started with extra environment variables.
struct ChildProcess {
    int pid = -1;
    std::string output;  // its standard error and output, once it has ended
    int exitStatus = -1;  // exit code, or 128 + signal

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env);
    // Exit status, or -1 when it did not end within the time (it is then killed).
    int Wait(double seconds);
    bool Running();
    void Signal(int sig);
    // What it has written to standard error and output so far, while it runs.
    std::string OutputSoFar() const;
    ~ChildProcess();

private:
    int logFd = -1;  // standard output and error of the child
    bool Reap(int options);  // true once the process has ended and is collected
};

// The staged program folder (TARVO_BIN_DIR), with "/tarvo" appended.
std::string TarvoProgram();
void SleepSeconds(double seconds);
