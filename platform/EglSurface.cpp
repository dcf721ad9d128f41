// Headless surface: an EGL pbuffer with a desktop OpenGL context on Mesa's
// surfaceless platform, so no display server is needed.
#include "platform/RasterThreads.h"
#include "platform/Surface.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <EGL/eglext.h>

namespace {

struct EglSurfaceImpl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0;
    int height = 0;
};

EGLDisplay SurfacelessDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

bool EglMakeCurrent(void* impl)
{
    auto* s = static_cast<EglSurfaceImpl*>(impl);
    return eglMakeCurrent(s->display, s->surface, s->surface, s->context) == EGL_TRUE;
}

void EglPresent(void* impl)
{
    auto* s = static_cast<EglSurfaceImpl*>(impl);
    // a swap of a pbuffer does not flush: without this the software renderer
    // queues every frame's commands and a long run grows by gigabytes
    glFlush();
    eglSwapBuffers(s->display, s->surface);
}

void EglGetSize(void* impl, int* width, int* height)
{
    auto* s = static_cast<EglSurfaceImpl*>(impl);
    *width = s->width;
    *height = s->height;
}

void EglDestroy(void* impl)
{
    auto* s = static_cast<EglSurfaceImpl*>(impl);
    if (s->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (s->context != EGL_NO_CONTEXT) eglDestroyContext(s->display, s->context);
        if (s->surface != EGL_NO_SURFACE) eglDestroySurface(s->display, s->surface);
        // the display stays initialised: other surfaces of this process may share it
    }
    delete s;
}

}  // namespace

HostSurface CreateEglSurface(int width, int height, std::string* error, const HostSurface* shareWith)
{
    HostSurface out;
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return HostSurface{};
    };
    if (width < 1 || height < 1) return fail("headless surface size must be at least 1 x 1");

    ChooseRasterThreads(width, height);  // before EGL brings up the driver
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) return fail("no EGL display");
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) return fail("EGL could not be initialised");
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return fail("EGL has no desktop OpenGL");

    // a stencil buffer where there is one: it spares filling the cars' shadows under their bodies
    EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1) {
        configAttribs[sizeof configAttribs / sizeof configAttribs[0] - 2] = 0;  // the stencil size
        count = 0;
        if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
            return fail("no EGL configuration with RGBA8, depth 16 and pbuffers");
    }

    auto* impl = new EglSurfaceImpl;
    impl->display = display;
    impl->width = width;
    impl->height = height;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    impl->surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (impl->surface == EGL_NO_SURFACE) {
        EglDestroy(impl);
        return fail("EGL pbuffer could not be created");
    }
    // a context of another surface to share with: only one of ours on the same display
    const bool eglShare = shareWith != nullptr && shareWith->valid() && shareWith->makeCurrent == EglMakeCurrent &&
                          static_cast<EglSurfaceImpl*>(shareWith->impl)->display == display;
    if (eglShare) {
        impl->context =
            eglCreateContext(display, config, static_cast<EglSurfaceImpl*>(shareWith->impl)->context, nullptr);
        if (impl->context != EGL_NO_CONTEXT) out.shareGroup = shareWith->shareGroup;
    }
    if (impl->context == EGL_NO_CONTEXT) impl->context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (impl->context == EGL_NO_CONTEXT) {
        EglDestroy(impl);
        return fail("EGL OpenGL context could not be created");
    }

    if (out.shareGroup == 0) out.shareGroup = NewShareGroup();
    out.impl = impl;
    out.makeCurrent = EglMakeCurrent;
    out.present = EglPresent;
    out.getSize = EglGetSize;
    out.destroy = EglDestroy;
    return out;
}
