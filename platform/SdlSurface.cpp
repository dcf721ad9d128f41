// Windows of Tarvo's own through SDL2: one resizable window, or one borderless
// full-screen window per display, each with its own double-buffered OpenGL
// context. Poll turns SDL's events into Resized and Quit for each surface.
#include "platform/Monitors.h"
#include "platform/RasterThreads.h"
#include "platform/Signals.h"
#include "platform/SdlVideo.h"
#include "platform/Surface.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The mouse may drift this far (in pixels, each axis) before a full-screen
// saver takes it as the user coming back.
constexpr int kMouseSlack = 5;

struct SdlSurfaceImpl;

// SDL has one event queue for all windows, so the surfaces of one
// CreateSdlSurfaces call share it through this record and each reads the
// events of its own window from it.
struct SdlGroup {
    std::vector<SdlSurfaceImpl*> members;
    bool fullscreen = false;
    bool quit = false;
    bool opening = true;  // CreateSdlSurfaces still holds it
    int mouseX = 0;  // where the pointer was when the windows opened
    int mouseY = 0;
    // Wayland tells no client where the pointer is on the desktop: there the
    // first motion event, which only says where the pointer entered the
    // window, gives the place to measure from
    bool mouseKnown = true;
};

struct SdlSurfaceImpl {
    SdlGroup* group = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Uint32 windowId = 0;
    bool resized = false;
    bool shown = false;
};

bool SdlMakeCurrent(void* impl)
{
    auto* s = static_cast<SdlSurfaceImpl*>(impl);
    return SDL_GL_MakeCurrent(s->window, s->context) == 0;
}

void SdlPresent(void* impl)
{
    auto* s = static_cast<SdlSurfaceImpl*>(impl);
    SDL_GL_SwapWindow(s->window);
    // windows open hidden so that the screen under them can still be read
    // while the view is created; the first frame shows them
    if (!s->shown) {
        SDL_ShowWindow(s->window);
        s->shown = true;
    }
}

void SdlGetSize(void* impl, int* width, int* height)
{
    // the drawable, not the window: they differ on scaled displays
    SDL_GL_GetDrawableSize(static_cast<SdlSurfaceImpl*>(impl)->window, width, height);
}

SdlSurfaceImpl* MemberWithWindow(SdlGroup* group, Uint32 windowId)
{
    for (SdlSurfaceImpl* s : group->members)
        if (s->windowId == windowId) return s;
    return nullptr;
}

void HandleEvent(SdlGroup* group, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: group->quit = true; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            group->quit = true;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (SdlSurfaceImpl* s = MemberWithWindow(group, event.window.windowID)) s->resized = true;
        }
        break;
    case SDL_KEYDOWN:
        if (group->fullscreen || event.key.keysym.sym == SDLK_ESCAPE) group->quit = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (group->fullscreen) group->quit = true;
        break;
    case SDL_MOUSEMOTION:
        if (group->fullscreen) {
            // measured from where the pointer stood at the start, on the
            // whole desktop, so that creeping motion adds up and the window
            // a motion event names does not matter. The place is the event's
            // own, moved by its window's place: SDL's global pointer state is
            // not brought up to date by motion that comes through XTEST
            // (xdotool, VNC, remote desktops)
            int wx = 0, wy = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID))
                SDL_GetWindowPosition(window, &wx, &wy);
            const int x = event.motion.x + wx, y = event.motion.y + wy;
            if (!group->mouseKnown) {
                group->mouseX = x;
                group->mouseY = y;
                group->mouseKnown = true;
            } else if (std::abs(x - group->mouseX) > kMouseSlack || std::abs(y - group->mouseY) > kMouseSlack) {
                group->quit = true;
            }
        }
        break;
    default: break;
    }
}

SurfaceEvent SdlPoll(void* impl)
{
    auto* s = static_cast<SdlSurfaceImpl*>(impl);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(s->group, event);
    if (s->group->quit || QuitRequested()) return SurfaceEvent::Quit;
    if (s->resized) {
        s->resized = false;
        return SurfaceEvent::Resized;
    }
    return SurfaceEvent::None;
}

void SdlDestroy(void* impl)
{
    auto* s = static_cast<SdlSurfaceImpl*>(impl);
    if (s->context != nullptr) SDL_GL_DeleteContext(s->context);
    if (s->window != nullptr) SDL_DestroyWindow(s->window);
    SdlGroup* group = s->group;
    if (group != nullptr) {
        for (size_t i = 0; i < group->members.size(); ++i) {
            if (group->members[i] == s) {
                group->members.erase(group->members.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        if (group->members.empty() && !group->opening) {
            if (group->fullscreen) SDL_ShowCursor(SDL_ENABLE);
            delete group;
        }
    }
    delete s;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes over the window and one reference to SDL's video subsystem, which
// the surface's destroy gives back. Given a first surface, the new context
// shares its textures and display lists when the driver allows; else it
// stands alone and only the decoded data is shared.
HostSurface MakeSurface(SdlGroup* group, SDL_Window* window, const HostSurface* first, std::string* error)
{
    auto* impl = new SdlSurfaceImpl;
    impl->group = group;
    impl->window = window;
    impl->windowId = SDL_GetWindowID(window);
    group->members.push_back(impl);
    uint64_t shareGroup = 0;
    if (first != nullptr && first->MakeCurrent()) {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        impl->context = SDL_GL_CreateContext(window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (impl->context != nullptr) shareGroup = first->shareGroup;
    }
    if (impl->context == nullptr) impl->context = SDL_GL_CreateContext(window);
    if (impl->context == nullptr) {
        if (error != nullptr) *error = std::string("no OpenGL context for the window: ") + SDL_GetError();
        SdlDestroy(impl);
        return HostSurface{};
    }
    // swaps paced by the host driver's own timer, not by the display
    SDL_GL_SetSwapInterval(0);

    HostSurface out;
    out.impl = impl;
    out.makeCurrent = SdlMakeCurrent;
    out.present = SdlPresent;
    out.getSize = SdlGetSize;
    out.poll = SdlPoll;
    out.destroy = SdlDestroy;
    out.shareGroup = shareGroup != 0 ? shareGroup : NewShareGroup();
    SDL_GetWindowPosition(window, &out.originX, &out.originY);  // for the capture under the view
    const int display = SDL_GetWindowDisplayIndex(window);
    out.screenNumber = display > 0 ? display : 0;
    out.onMainScreen = out.screenNumber == 0;
    return out;
}

// Where full-screen windows go: every display SDL knows, or, when the X
// server has more monitors than that (monitors that split one output), every
// monitor. *mainPlace gets the primary monitor's index (0 when none is marked).
std::vector<SDL_Rect> FullScreenPlaces(size_t* mainPlace, std::string* why)
{
    std::vector<SDL_Rect> places;
    *mainPlace = 0;
    const int displays = SDL_GetNumVideoDisplays();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        const std::vector<MonitorArea> monitors = ListMonitors();
        if (monitors.size() > static_cast<size_t>(displays > 0 ? displays : 0)) {
            for (size_t i = 0; i < monitors.size(); ++i) {
                const MonitorArea& m = monitors[i];
                places.push_back({m.x, m.y, m.width, m.height});
                if (m.primary && *mainPlace == 0) *mainPlace = i;
            }
            return places;
        }
    }
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds = {};
        if (SDL_GetDisplayBounds(i, &bounds) == 0) places.push_back(bounds);
    }
    if (places.empty()) *why = std::string("no displays: ") + SDL_GetError();
    return places;
}

}  // namespace

std::vector<HostSurface> CreateSdlSurfaces(const WindowRequest& request, std::string* error)
{
    std::vector<HostSurface> surfaces;
    std::string why;
    // one reference while the windows are made; each surface holds its own
    if (!StartSdlVideo(error)) return surfaces;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // the first window's context shares with none; later ones ask to share with it
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);

    // where each window goes: the requested size centred, or every display
    std::vector<SDL_Rect> places;
    size_t mainPlace = 0;
    if (!request.fullscreen) {
        if (request.width < 1 || request.height < 1) why = "window size must be at least 1 x 1";
        places.push_back({static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                          request.width, request.height});
    } else {
        places = FullScreenPlaces(&mainPlace, &why);
    }
    // before the first window with OpenGL brings up the driver
    int widest = 0, tallest = 0;
    for (const SDL_Rect& place : places)
        if (int64_t{place.w} * place.h > int64_t{widest} * tallest) widest = place.w, tallest = place.h;
    ChooseRasterThreads(widest, tallest);
    // several monitors of one SDL display: borderless windows placed on each,
    // since a full-screen window would cover the whole display
    const bool onMonitors = request.fullscreen && places.size() > static_cast<size_t>(SDL_GetNumVideoDisplays());
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI |
                         (onMonitors           ? SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP
                          : request.fullscreen ? SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP
                                               : SDL_WINDOW_RESIZABLE);

    auto* group = new SdlGroup;
    group->fullscreen = request.fullscreen;
    SDL_GetGlobalMouseState(&group->mouseX, &group->mouseY);
    const char* driver = SDL_GetCurrentVideoDriver();
    group->mouseKnown = driver == nullptr || std::strcmp(driver, "wayland") != 0;
    for (size_t i = 0; why.empty() && i < places.size(); ++i) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video: ") + SDL_GetError();
            break;
        }
        const SDL_Rect& r = places[i];
        SDL_Window* window = SDL_CreateWindow(request.title, r.x, r.y, r.w, r.h, flags);
        if (window == nullptr) {
            // a display without a stencil buffer: the cars' shadows are then filled in full
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
            window = SDL_CreateWindow(request.title, r.x, r.y, r.w, r.h, flags);
        }
        if (window == nullptr) {
            why = std::string("the window could not be opened: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            break;
        }
        const HostSurface* first = surfaces.empty() || !request.shareObjects ? nullptr : &surfaces.front();
        HostSurface surface = MakeSurface(group, window, first, &why);
        if (!surface.valid()) break;
        if (request.fullscreen) {
            // the display the window was made for, whatever SDL says while it moves there
            surface.screenNumber = static_cast<int>(i);
            surface.onMainScreen = i == mainPlace;
            surface.originX = places[i].x;
            surface.originY = places[i].y;
        }
        surfaces.push_back(surface);
    }

    if (!why.empty()) {
        if (error != nullptr) *error = why;
        for (HostSurface& s : surfaces) s.Destroy();
        surfaces.clear();
    } else if (request.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    // from here on the last surface to go frees the group
    group->opening = false;
    if (group->members.empty()) delete group;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return surfaces;
}
