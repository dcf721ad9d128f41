// Capture upload with gluScaleImage and the all-black test.
#include "host/DesktopCapture.h"

#include "platform/Report.h"
#include "platform/ScreenCapture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A portal that answers without asking does so within a frame or two; one
// that asks the user first is not waited for longer than a start may take.
constexpr double kPortalDeadline = 3.0;

// A capture at least twice the texture's size each way, reduced by a whole
// factor first, factor x factor blocks averaged (the last column and row of
// blocks take what is left over): gluScaleImage works on its own copies of
// its input at two bytes a channel, 66 MB for a 3840 x 2160 screen, and
// shrinks by averaging just the same.
std::vector<uint8_t> Reduced(const CapturedScreen& capture, int factor, int* width, int* height)
{
    const int w = capture.width, h = capture.height;
    const int rw = w / factor, rh = h / factor;
    std::vector<uint8_t> out(static_cast<size_t>(rw) * rh * 4);
    std::vector<uint32_t> sums(static_cast<size_t>(rw) * 4);
    for (int by = 0; by < rh; ++by) {
        const int y0 = by * factor, y1 = by == rh - 1 ? h : y0 + factor;
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = &capture.rgba[static_cast<size_t>(y) * w * 4];
            for (int bx = 0; bx < rw; ++bx) {
                const int x1 = bx == rw - 1 ? w : (bx + 1) * factor;
                uint32_t* sum = &sums[static_cast<size_t>(bx) * 4];
                for (int x = bx * factor; x < x1; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
            }
        }
        uint8_t* to = &out[static_cast<size_t>(by) * rw * 4];
        for (int bx = 0; bx < rw; ++bx) {
            const int x0 = bx * factor, x1 = bx == rw - 1 ? w : x0 + factor;
            const uint32_t count = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                to[bx * 4 + c] = static_cast<uint8_t>((sums[static_cast<size_t>(bx) * 4 + c] + count / 2) / count);
        }
    }
    *width = rw;
    *height = rh;
    return out;
}

}  // namespace

bool ReadScreenBeforeViews(std::vector<CapturedScreen>* shots, std::string* why)
{
    shots->clear();
    // under a Wayland compositor an X server is XWayland, whose root shows nothing
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || *wayland == '\0') {
        shots->assign(1, CapturedScreen{});
        if (CaptureRootWindow(&shots->front(), nullptr)) return true;
        shots->clear();
        return false;
    }
    std::string noCopy;
    if (CaptureWaylandOutputs(shots, &noCopy)) {
        Say("the ground is the screen as it was, read through wlr-screencopy");
        return true;
    }
    shots->assign(1, CapturedScreen{});
    std::string noPortal;
    if (CapturePortalScreenshot(&shots->front(), &noPortal, kPortalDeadline)) {
        Say("the ground is the screen as it was, read through the desktop portal");
        return true;
    }
    shots->clear();
    *why = noCopy + ", and " + noPortal;
    return false;
}

// Resamples a screen capture to power-of-two sides and uploads it as a repeating, linearly
// filtered texture. The rounding works on the base-2 logarithm: a side of 1920 (10.91) becomes
// 2048 and 1280 (10.32) becomes 1024, after which limit caps the result. The texture name is
// generated and bound before the pixels are judged, so the failing path has to delete it again.
int NearestPowerOfTwo(int side, int limit)
{
    if (side < 1) return 1;
    const int size = static_cast<int>(std::pow(2.0, std::floor(std::log2(static_cast<double>(side)) + 0.5)));
    return size > limit ? limit : size;
}

void GetDesktopTexture(uint32_t* name, int detail, const CapturedScreen& capture)
{
    const int w = capture.width, h = capture.height;
    if (w < 1 || h < 1 || capture.rgba.size() < static_cast<size_t>(w) * h * 4) return;  // no capture

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (*name == 0) glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const int limit = detail == 0 ? 512 : detail == 1 ? 1024 : static_cast<int>(largest);
    const int tw = NearestPowerOfTwo(w, limit);
    const int th = NearestPowerOfTwo(h, limit);

    const int factor = std::min(w / tw, h / th);
    int sw = w, sh = h;
    std::vector<uint8_t> reduced;
    if (factor >= 2) reduced = Reduced(capture, factor, &sw, &sh);
    std::vector<uint8_t> scaled(static_cast<size_t>(tw) * th * 4);
    const GLint failed = gluScaleImage(GL_RGBA, sw, sh, GL_UNSIGNED_BYTE,
                                       reduced.empty() ? capture.rgba.data() : reduced.data(), tw, th,
                                       GL_UNSIGNED_BYTE, scaled.data());
    std::vector<uint8_t>().swap(reduced);
    bool black = true;
    for (size_t i = 0; i < scaled.size() && black; i += 4)
        if (scaled[i] != 0 || scaled[i + 1] != 0 || scaled[i + 2] != 0) black = false;
    if (failed != 0 || black) {
        // an all-black capture is what a screen gives that could not really be read
        glDeleteTextures(1, name);
        *name = 0;
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
}
