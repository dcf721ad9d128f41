// The one fixed set of host operations that every drawing surface fills in: an
// SDL2 window, a given X window through GLX, or a headless EGL pbuffer. The
// host view only ever calls through this record and never asks which it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SurfaceEvent {
    None,
    Resized,  // the drawable changed size: the view re-runs glInit
    Quit,     // close, Escape, SIGTERM, or the user touched the input devices
    Gone,     // this view's screen went away (an unplugged output); the others go on
};

struct HostSurface {
    void* impl = nullptr;
    bool (*makeCurrent)(void* impl) = nullptr;
    void (*present)(void* impl) = nullptr;
    void (*getSize)(void* impl, int* width, int* height) = nullptr;
    SurfaceEvent (*poll)(void* impl) = nullptr;
    void (*destroy)(void* impl) = nullptr;
    // Null: a frame may be drawn whenever the host likes. Else false until the
    // display asks for the next one (a covered or idle screen asks for none).
    bool (*frameWanted)(void* impl) = nullptr;
    int screenNumber = 0;      // monitor index of the view
    bool onMainScreen = true;  // the primary monitor (index 0 when none is marked)
    bool isPreview = false;
    int originX = 0;            // the view's place on the X screen, for the capture under it
    int originY = 0;
    uint64_t nativeWindow = 0;  // the X window drawn into, when there is one
    // Surfaces with the same non-zero number have contexts that share
    // textures and display lists: what one loads, the others may draw with.
    uint64_t shareGroup = 0;

    bool valid() const { return impl != nullptr; }
    bool MakeCurrent() const { return makeCurrent(impl); }
    void Present() const { present(impl); }
    void GetSize(int* width, int* height) const { getSize(impl, width, height); }
    SurfaceEvent Poll() const { return poll != nullptr ? poll(impl) : SurfaceEvent::None; }
    bool FrameWanted() const { return frameWanted == nullptr || frameWanted(impl); }
    void Destroy()
    {
        if (impl != nullptr && destroy != nullptr) destroy(impl);
        impl = nullptr;
    }
};

// A number no other context of the process has: each surface whose context
// shares with none takes one, so that a context made later at the same
// address is never taken for one that shares.
uint64_t NewShareGroup();

// A headless double-buffered-equivalent surface: an EGL pbuffer on Mesa's
// surfaceless platform with a desktop OpenGL (compatibility) context. Given
// shareWith, the new context shares its objects when EGL allows, else it
// stands alone (shareGroup says which).
HostSurface CreateEglSurface(int width, int height, std::string* error, const HostSurface* shareWith = nullptr);

// A window of Tarvo's own through SDL2: one window, or with fullscreen one
// full-screen view per monitor (the X server's monitors where it has more
// than SDL has displays), each with its own context, sharing the first's
// objects where the driver allows.
struct WindowRequest {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    const char* title = "Tarvo";
    bool shareObjects = true;  // later windows' contexts ask to share the first's objects
};
std::vector<HostSurface> CreateSdlSurfaces(const WindowRequest& request, std::string* error);

// A window someone else made (xscreensaver's XSCREENSAVER_WINDOW, --window-id,
// or the virtual root with --root), drawn through GLX with the window's own
// visual; Tarvo never maps a window of its own there.
HostSurface CreateXWindowSurface(uint64_t windowId, bool root, std::string* error);
