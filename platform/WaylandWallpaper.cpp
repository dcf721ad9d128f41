// Background-layer surfaces through wlr-layer-shell, drawn with EGL on the
// Wayland platform: one per output, anchored to every edge, taking no room
// from panels and no keyboard, sized and scaled as the compositor says. A
// frame is drawn only after the compositor's frame callback, so a covered
// or idle output costs nothing. Without a Wayland compositor the desktop is
// an X server's (X11Wallpaper).
#include "platform/Wallpaper.h"

#include "platform/Report.h"
#include "platform/Signals.h"
#include "platform/WaylandOutputs.h"
#include "platform/X11Wallpaper.h"
#include "platform/WlrProtocols.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <poll.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct LayerView {
    WallpaperDesktop* desktop = nullptr;
    WaylandOutput* output = nullptr;  // null once the output is gone
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_egl_window* window = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    wl_callback* frame = nullptr;
    // where the compositor gives a fractional scale: the buffer at that scale,
    // shown at the surface's logical size
    wp_fractional_scale_v1* fractional = nullptr;
    wp_viewport* viewport = nullptr;
    uint32_t scale120 = 0;   // the preferred scale in 120ths, 0 until said
    bool configured = false;
    bool frameDue = false;   // the compositor asked for a frame, or none was drawn yet
    bool resized = false;
    bool gone = false;
    bool intervalSet = false;
    int logicalWidth = 0;    // the compositor's size of the surface
    int logicalHeight = 0;
    int bufferScale = 1;
    uint32_t shownScale120 = 0;  // the fractional scale the drawable has
    int width = 0;           // the drawable in pixels
    int height = 0;
};

}  // namespace

struct WallpaperDesktop {
    X11Wallpaper* x11 = nullptr;  // the desktop is an X server's
    WaylandConnection wayland;
    std::vector<uint32_t> handedOut;  // the outputs that have had a view made
    EGLDisplay egl = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

namespace {

// The pixels of a view: its logical size at the fractional scale the
// compositor prefers for it, else at its output's integer scale.
void ApplySize(LayerView* v)
{
    const int scale = v->output != nullptr ? std::max(1, v->output->scale) : v->bufferScale;
    int logicalW = v->logicalWidth, logicalH = v->logicalHeight;
    if ((logicalW < 1 || logicalH < 1) && v->output != nullptr) {  // a compositor that leaves the size to the client
        logicalW = v->output->modeWidth / scale;
        logicalH = v->output->modeHeight / scale;
    }
    logicalW = std::max(1, logicalW);
    logicalH = std::max(1, logicalH);
    const bool fractional = v->viewport != nullptr && v->scale120 > 0;
    const int w = fractional ? std::max(1, static_cast<int>(std::lround(logicalW * (v->scale120 / 120.0))))
                             : logicalW * scale;
    const int h = fractional ? std::max(1, static_cast<int>(std::lround(logicalH * (v->scale120 / 120.0))))
                             : logicalH * scale;
    const int bufferScale = fractional ? 1 : scale;
    const uint32_t shown = fractional ? v->scale120 : 0;
    if (w == v->width && h == v->height && bufferScale == v->bufferScale && shown == v->shownScale120) return;
    v->width = w;
    v->height = h;
    v->bufferScale = bufferScale;
    v->shownScale120 = shown;
    // all take effect with the next frame's commit, together
    wl_surface_set_buffer_scale(v->surface, bufferScale);
    if (v->viewport != nullptr) {
        if (fractional)
            wp_viewport_set_destination(v->viewport, logicalW, logicalH);
        else
            wp_viewport_set_destination(v->viewport, -1, -1);  // the buffer's own size
    }
    if (v->window != nullptr) {
        wl_egl_window_resize(v->window, w, h, 0, 0);
        v->resized = true;
    }
}

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* v = static_cast<LayerView*>(data);
    wlr::AckConfigure(layer, serial);
    v->logicalWidth = static_cast<int>(width);
    v->logicalHeight = static_cast<int>(height);
    if (!v->configured) v->frameDue = true;
    v->configured = true;
    ApplySize(v);
}

void OnLayerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerView*>(data)->gone = true; }

const wlr::LayerSurfaceListener kLayerListener = {OnLayerConfigure, OnLayerClosed};

void OnFrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* v = static_cast<LayerView*>(data);
    wl_callback_destroy(callback);
    v->frame = nullptr;
    v->frameDue = true;
}

const wl_callback_listener kFrameListener = {OnFrameDone};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120)
{
    auto* v = static_cast<LayerView*>(data);
    v->scale120 = scale120;
    if (v->configured) ApplySize(v);
}

const wp_fractional_scale_v1_listener kFractionalListener = {OnPreferredScale};

LayerView* ViewOf(WaylandOutput* o) { return static_cast<LayerView*>(o->user); }

void OnOutputDone(void*, WaylandOutput* o)
{
    if (ViewOf(o) != nullptr && ViewOf(o)->configured) ApplySize(ViewOf(o));
}

void OnOutputGone(void*, WaylandOutput* o)
{
    if (ViewOf(o) == nullptr) return;
    ViewOf(o)->gone = true;
    ViewOf(o)->output = nullptr;
}

// The first configuration that matches with exactly 8 bits a colour: EGL
// sorts deeper colours first, and a 10-bit buffer is one that a compositor
// drawing in software may show as nothing at all.
bool EightBitConfig(EGLDisplay display, const EGLint* attribs, EGLConfig* config)
{
    EGLConfig configs[64];
    EGLint count = 0;
    if (eglChooseConfig(display, attribs, configs, 64, &count) != EGL_TRUE) return false;
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        if (red == 8 && green == 8 && blue == 8) {
            *config = configs[i];
            return true;
        }
    }
    return false;
}

bool InitEgl(WallpaperDesktop* d, std::string* why)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        *why = "EGL cannot draw on Wayland here";
        return false;
    }
    d->egl = getPlatformDisplay(EGL_PLATFORM_WAYLAND_EXT, d->wayland.display, nullptr);
    EGLint major = 0, minor = 0;
    if (d->egl == EGL_NO_DISPLAY || eglInitialize(d->egl, &major, &minor) != EGL_TRUE) {
        *why = "EGL could not be initialised on the Wayland display";
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        *why = "EGL has no desktop OpenGL";
        return false;
    }
    // no alpha: an opaque background, where the frame's alpha is below 1
    // wherever a skid mark fades; a stencil where there is one
    EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                        EGL_GREEN_SIZE,   8,              EGL_BLUE_SIZE,       8,              EGL_ALPHA_SIZE, 0,
                        EGL_DEPTH_SIZE,   16,             EGL_STENCIL_SIZE,    8,              EGL_NONE};
    if (EightBitConfig(d->egl, attribs, &d->config)) return true;
    attribs[sizeof attribs / sizeof attribs[0] - 2] = 0;
    if (EightBitConfig(d->egl, attribs, &d->config)) return true;
    *why = "no EGL configuration for a Wayland window with RGB8 and depth 16";
    return false;
}

bool LayerMakeCurrent(void* impl)
{
    auto* v = static_cast<LayerView*>(impl);
    if (v->eglSurface == EGL_NO_SURFACE ||
        eglMakeCurrent(v->desktop->egl, v->eglSurface, v->eglSurface, v->context) != EGL_TRUE)
        return false;
    if (!v->intervalSet) {
        // the frame callback paces the frames: a swap that waited for one
        // itself would block the other outputs while this one is covered
        eglSwapInterval(v->desktop->egl, 0);
        v->intervalSet = true;
    }
    return true;
}

void LayerPresent(void* impl)
{
    auto* v = static_cast<LayerView*>(impl);
    if (v->gone) return;
    if (v->frame == nullptr) {
        v->frame = wl_surface_frame(v->surface);
        wl_callback_add_listener(v->frame, &kFrameListener, v);
    }
    v->frameDue = false;
    eglSwapBuffers(v->desktop->egl, v->eglSurface);
    wl_display_flush(v->desktop->wayland.display);
}

void LayerGetSize(void* impl, int* width, int* height)
{
    auto* v = static_cast<LayerView*>(impl);
    *width = v->width;
    *height = v->height;
}

SurfaceEvent LayerPoll(void* impl)
{
    auto* v = static_cast<LayerView*>(impl);
    if (QuitRequested()) return SurfaceEvent::Quit;
    if (v->gone) return SurfaceEvent::Gone;
    if (v->resized) {
        v->resized = false;
        return SurfaceEvent::Resized;
    }
    return SurfaceEvent::None;
}

bool LayerFrameWanted(void* impl)
{
    auto* v = static_cast<LayerView*>(impl);
    return v->configured && v->frameDue && !v->gone;
}

void LayerDestroy(void* impl)
{
    auto* v = static_cast<LayerView*>(impl);
    WallpaperDesktop* d = v->desktop;
    if (v->output != nullptr) v->output->user = nullptr;
    eglMakeCurrent(d->egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (v->context != EGL_NO_CONTEXT) eglDestroyContext(d->egl, v->context);
    if (v->eglSurface != EGL_NO_SURFACE) eglDestroySurface(d->egl, v->eglSurface);
    if (v->window != nullptr) wl_egl_window_destroy(v->window);
    if (v->frame != nullptr) wl_callback_destroy(v->frame);
    if (v->fractional != nullptr) wp_fractional_scale_v1_destroy(v->fractional);
    if (v->viewport != nullptr) wp_viewport_destroy(v->viewport);
    if (v->layer != nullptr) wlr::Destroy(v->layer);
    if (v->surface != nullptr) wl_surface_destroy(v->surface);
    wl_display_flush(d->wayland.display);
    delete v;
}

// A background-layer surface on the output, with its first configure handled.
HostSurface MakeLayerView(WallpaperDesktop* d, WaylandOutput* o, int screenNumber)
{
    WaylandConnection& w = d->wayland;
    auto* v = new LayerView;
    v->desktop = d;
    v->output = o;
    o->user = v;
    v->surface = wl_compositor_create_surface(w.compositor);
    if (w.fractionalScale != nullptr && w.viewporter != nullptr) {
        v->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(w.fractionalScale, v->surface);
        wp_fractional_scale_v1_add_listener(v->fractional, &kFractionalListener, v);
        v->viewport = wp_viewporter_get_viewport(w.viewporter, v->surface);
    }
    v->layer = wlr::GetLayerSurface(w.layerShell, v->surface, o->output, wlr::kLayerBackground, "wallpaper");
    wlr::AddListener(v->layer, &kLayerListener, v);
    wlr::SetSize(v->layer, 0, 0);  // the whole output, between the anchors
    wlr::SetAnchor(v->layer, wlr::kAnchorAllEdges);
    wlr::SetExclusiveZone(v->layer, -1);  // under panels, moved by none
    wlr::SetKeyboardInteractivity(v->layer, wlr::kKeyboardNone);
    // an empty input region: clicks on the desktop are not Tarvo's
    wl_region* none = wl_compositor_create_region(w.compositor);
    wl_surface_set_input_region(v->surface, none);
    wl_region_destroy(none);
    wl_surface_commit(v->surface);
    while (!v->configured && !v->gone && wl_display_roundtrip(d->wayland.display) >= 0 && wl_display_get_error(d->wayland.display) == 0) {
    }
    if (!v->configured) {
        LayerDestroy(v);
        return HostSurface{};
    }
    ApplySize(v);
    v->resized = false;
    v->window = wl_egl_window_create(v->surface, v->width, v->height);
    if (v->window != nullptr)
        v->eglSurface = eglCreateWindowSurface(d->egl, d->config, reinterpret_cast<EGLNativeWindowType>(v->window),
                                               nullptr);
    if (v->eglSurface != EGL_NO_SURFACE) v->context = eglCreateContext(d->egl, d->config, EGL_NO_CONTEXT, nullptr);
    if (v->context == EGL_NO_CONTEXT) {
        LayerDestroy(v);
        return HostSurface{};
    }
    HostSurface out;
    out.impl = v;
    out.makeCurrent = LayerMakeCurrent;
    out.present = LayerPresent;
    out.getSize = LayerGetSize;
    out.poll = LayerPoll;
    out.destroy = LayerDestroy;
    out.frameWanted = LayerFrameWanted;
    out.screenNumber = screenNumber;
    out.onMainScreen = screenNumber == 0;
    out.originX = o->x;
    out.originY = o->y;
    // outputs come and go, so no context outlives the rest: each view loads its own
    out.shareGroup = NewShareGroup();
    return out;
}

}  // namespace

WallpaperDesktop* OpenWallpaperDesktop(std::string* why)
{
    auto* d = new WallpaperDesktop;
    // an X server under a Wayland compositor is XWayland, whose root no one sees
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || *wayland == '\0') {
        d->x11 = OpenX11Wallpaper(why);
        if (d->x11 != nullptr) return d;
        delete d;
        return nullptr;
    }
    d->wayland.outputDone = OnOutputDone;
    d->wayland.outputGone = OnOutputGone;
    if (!ConnectWayland(&d->wayland, why)) {
        // a WAYLAND_DISPLAY left over from another session: the X server's desktop, where there is one
        std::string noX;
        const char* x = std::getenv("DISPLAY");
        if (x != nullptr && *x != '\0' && (d->x11 = OpenX11Wallpaper(&noX)) != nullptr) return d;
        delete d;
        return nullptr;
    }
    if (d->wayland.compositor == nullptr || d->wayland.layerShell == nullptr) {
        *why = "the Wayland compositor offers no background layer (wlr-layer-shell): GNOME's does not";
        CloseWallpaperDesktop(d);
        return nullptr;
    }
    if (!InitEgl(d, why)) {
        CloseWallpaperDesktop(d);
        return nullptr;
    }
    return d;
}

std::vector<HostSurface> NewWallpaperSurfaces(WallpaperDesktop* d)
{
    if (d->x11 != nullptr) {
        std::string why;
        std::vector<HostSurface> made = X11WallpaperSurfaces(d->x11, &why);
        if (!why.empty() && made.empty()) Say(Report{"--wallpaper", why, ""});
        return made;
    }
    std::vector<HostSurface> made;
    for (size_t i = 0; i < d->wayland.outputs.size(); ++i) {
        WaylandOutput* o = d->wayland.outputs[i].get();
        if (!o->described || std::count(d->handedOut.begin(), d->handedOut.end(), o->globalName) > 0) continue;
        d->handedOut.push_back(o->globalName);
        HostSurface surface = MakeLayerView(d, o, static_cast<int>(i));
        if (surface.valid()) made.push_back(surface);
    }
    return made;
}

bool WaitForWallpaperDesktop(WallpaperDesktop* d, double timeoutSeconds)
{
    const int millis = static_cast<int>(std::ceil(std::max(0.0, timeoutSeconds) * 1000.0));
    if (d->x11 != nullptr) {
        pollfd fds[2] = {{X11WallpaperFd(d->x11), POLLIN, 0}, {QuitSignalFd(), POLLIN, 0}};
        if (!QuitRequested()) poll(fds, fds[1].fd >= 0 ? 2 : 1, millis);
        DrainX11Wallpaper(d->x11);
        return (fds[0].revents & (POLLHUP | POLLERR)) == 0;
    }
    wl_display* display = d->wayland.display;
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    // a quit signal ends the wait at once, whichever thread it went to
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {QuitSignalFd(), POLLIN, 0}};
    if (!QuitRequested() && poll(fds, fds[1].fd >= 0 ? 2 : 1, millis) > 0 && (fds[0].revents & POLLIN) != 0)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    wl_display_dispatch_pending(display);
    return wl_display_get_error(display) == 0 && (fds[0].revents & (POLLHUP | POLLERR)) == 0;
}

void CloseWallpaperDesktop(WallpaperDesktop* d)
{
    if (d == nullptr) return;
    CloseX11Wallpaper(d->x11);
    if (d->egl != EGL_NO_DISPLAY) eglTerminate(d->egl);
    DisconnectWayland(&d->wayland);
    delete d;
}
