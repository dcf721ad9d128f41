// The floor of a frame's cost: the least any screen saver of this kind can
// spend per frame. Each frame clears, draws one full-screen quad textured with
// a 1024 x 1024 picture and swaps, paced at 1/35 s, into the root window
// through GLX as `tarvo --root` draws. It prints the same --frame-report lines
// as Tarvo, so bench/frame-cost.py reads both alike. SIGTERM or SIGINT ends it.
#include "host/FrameRate.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t gQuit = 0;
void OnSignal(int) { gQuit = 1; }

double CpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Seconds(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// A smooth picture with some detail, so that sampling it costs what a photo's does.
std::vector<unsigned char> Picture(int side)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / side);
            p[1] = static_cast<unsigned char>(y * 255 / side);
            p[2] = static_cast<unsigned char>((x ^ y) & 0xff);
            p[3] = 255;
        }
    }
    return rgba;
}

}  // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "frame-floor: cannot open the X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attrs = {};
    XGetWindowAttributes(display, root, &attrs);
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attrs.visual);
    wanted.screen = DefaultScreen(display);
    int matches = 0;
    XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &matches);
    GLXContext context = visual != nullptr ? glXCreateContext(display, visual, nullptr, True) : nullptr;
    if (context == nullptr || !glXMakeCurrent(display, root, context)) {
        std::fprintf(stderr, "frame-floor: no OpenGL context for the root window\n");
        return 1;
    }
    XFree(visual);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    const int side = 1024;
    const std::vector<unsigned char> picture = Picture(side);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glViewport(0, 0, attrs.width, attrs.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);

    const auto interval = std::chrono::microseconds(kFrameIntervalMicros);
    auto next = std::chrono::steady_clock::now();
    double nextLine = 0.0;
    long long frames = 0;
    while (gQuit == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f), glVertex2f(0.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f), glVertex2f(1.0f, 0.0f);
        glTexCoord2f(1.0f, 1.0f), glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f), glVertex2f(0.0f, 1.0f);
        glEnd();
        glXSwapBuffers(display, root);
        ++frames;
        const auto now = std::chrono::steady_clock::now();
        if (Seconds(now) >= nextLine) {
            nextLine = Seconds(now) + 1.0;
            std::fprintf(stderr, "frame-report t=%.4f frames=%lld cpu=%.4f\n", Seconds(now), frames, CpuSeconds());
        }
        next += interval;
        if (next < now) next = now;  // no catching up after a slow frame, as in Tarvo
        std::this_thread::sleep_until(next);
    }
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XCloseDisplay(display);
    return 0;
}
