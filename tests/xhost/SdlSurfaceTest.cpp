// Windows of Tarvo's own on a private Xvfb: a working double-buffered context
// with a depth buffer, Resized on a size change, and which input ends the run
// in a window and in full screen.
#include "XHostTest.h"

#include "platform/Surface.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

namespace {

// Creates real surfaces with CreateSdlSurfaces and judges them by what Poll, GetSize and OpenGL
// report. The two input tests make a fresh surface for each input, poll until nothing is pending,
// apply the input and note whether Poll answers Quit. Emptying the queue first matters, because
// events from opening the window would otherwise mix with the input under test.
class SdlSurface : public XHostTest {};

void Push(const SDL_Event& event)
{
    // SDL_PushEvent takes a non-const pointer and copies the event into its queue, so a local copy
    // is enough.
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
}

SDL_Event Key(SDL_Keycode key)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

}  // namespace

TEST_F(SdlSurface, WindowHasADepthBufferAndFollowsItsSize)
{
    std::string error;
    WindowRequest request;
    request.width = 320;
    request.height = 240;
    std::vector<HostSurface> surfaces = CreateSdlSurfaces(request, &error);
    ASSERT_EQ(surfaces.size(), 1u) << error;
    HostSurface& surface = surfaces[0];
    EXPECT_TRUE(surface.onMainScreen);
    EXPECT_FALSE(surface.isPreview);
    ASSERT_TRUE(surface.MakeCurrent());
    int width = 0, height = 0;
    surface.GetSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    GLint depthBits = 0, doubleBuffer = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depthBits, 16);
    EXPECT_EQ(doubleBuffer, GL_TRUE);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // The pixel is read before Present, since the back buffer is undefined after a swap. A green
    // of 1.0 reads back as 255 in an 8-bit channel.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    surface.Present();

    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 300);
    // The new size comes back by way of the X server, so Poll is repeated until it reports
    // Resized; other answers are passed over.
    EXPECT_TRUE(WaitUntil(2.0, [&] { return surface.Poll() == SurfaceEvent::Resized; }));
    surface.GetSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    surface.Destroy();
}

TEST_F(SdlSurface, InAWindowOnlyEscapeOrClosingEnds)
{
    const auto quitsAfter = [](const SDL_Event& event) {
        std::string error;
        std::vector<HostSurface> surfaces = CreateSdlSurfaces(WindowRequest{}, &error);
        EXPECT_EQ(surfaces.size(), 1u) << error;
        if (surfaces.empty()) return false;
        while (surfaces[0].Poll() != SurfaceEvent::None) {
        }
        Push(event);
        // One Poll without waiting will do: the pushed event is already in SDL's own queue and
        // makes no trip through the X server.
        const bool quit = surfaces[0].Poll() == SurfaceEvent::Quit;
        surfaces[0].Destroy();
        return quit;
    };
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONDOWN;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(quitsAfter(Key(SDLK_ESCAPE)));
    EXPECT_TRUE(quitsAfter(close));
    EXPECT_TRUE(quitsAfter(quit));
    EXPECT_FALSE(quitsAfter(Key(SDLK_SPACE)));
    EXPECT_FALSE(quitsAfter(click));
}

TEST_F(SdlSurface, FullScreenCoversTheDisplayAndAnyInputEnds)
{
    const auto quitsAfter = [](void (*act)()) {
        std::string error;
        WindowRequest request;
        request.fullscreen = true;
        std::vector<HostSurface> surfaces = CreateSdlSurfaces(request, &error);
        EXPECT_EQ(surfaces.size(), 1u) << error;  // Xvfb has one display
        if (surfaces.empty()) return false;
        EXPECT_TRUE(surfaces[0].onMainScreen);
        EXPECT_EQ(surfaces[0].screenNumber, 0);
        EXPECT_TRUE(surfaces[0].MakeCurrent());
        surfaces[0].Present();  // shows the window
        while (surfaces[0].Poll() != SurfaceEvent::None) {
        }
        act();
        SDL_PumpEvents();
        // A warped pointer is reported by the X server a moment later, hence the wait. Where no
        // Quit is expected, the half second is the time in which a wrong one would show.
        const bool quit = WaitUntil(0.5, [&] { return surfaces[0].Poll() == SurfaceEvent::Quit; });
        int width = 0, height = 0;
        surfaces[0].GetSize(&width, &height);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
        surfaces[0].Destroy();
        return quit;
    };
    EXPECT_TRUE(quitsAfter([] { Push(Key(SDLK_SPACE)); }));
    EXPECT_TRUE(quitsAfter([] {
        SDL_Event click = {};
        click.type = SDL_MOUSEBUTTONDOWN;
        Push(click);
    }));
    EXPECT_TRUE(quitsAfter([] {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        // Steps towards the side with room, so the 1024 pixel wide screen cannot cut the move
        // short: from 512 to 412, from 300 to 400.
        SDL_WarpMouseGlobal(x > 500 ? x - 100 : x + 100, y);
    }));
    // a jitter of a pixel or two is not the user coming back
    EXPECT_FALSE(quitsAfter([] {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_WarpMouseGlobal(x > 500 ? x - 2 : x + 2, y);
    }));
    // The control case: showing the window and doing nothing must not count as input.
    EXPECT_FALSE(quitsAfter([] {}));
}
