// The settings window's SDL2 window, OpenGL context and ImGui backends; the
// controls themselves are drawn by the host.
#include "platform/GuiWindow.h"

#include "platform/Signals.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <GL/gl.h>

struct GuiWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imgui = false;
    bool quit = false;
    int busyFrames = 0;  // frames still drawn without waiting after the last input
    Uint64 frameStart = 0;
};

namespace {

bool GuiMakeCurrent(void* impl)
{
    auto* w = static_cast<GuiWindow*>(impl);
    return SDL_GL_MakeCurrent(w->window, w->context) == 0;
}

void GuiPresent(void*) {}

void GuiGetSize(void* impl, int* width, int* height)
{
    SDL_GL_GetDrawableSize(static_cast<GuiWindow*>(impl)->window, width, height);
}

}  // namespace

GuiWindow* OpenGuiWindow(const char* title, int width, int height, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no display for a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    auto* w = new GuiWindow;
    w->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w->window != nullptr) w->context = SDL_GL_CreateContext(w->window);
    if (w->context == nullptr) {
        *error = std::string("no OpenGL window: ") + SDL_GetError();
        CloseGuiWindow(w);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window, w->context);
    SDL_GL_SetSwapInterval(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // the window's layout is fixed by the program; no imgui.ini beside the user's files
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(w->window, w->context);
    ImGui_ImplOpenGL2_Init();
    w->imgui = true;
    InstallQuitSignals();
    return w;
}

bool BeginGuiFrame(GuiWindow* w, int waitMs, int minFrameMs)
{
    SDL_Event event;
    // sleeping in the wait keeps an idle window from spinning; the timeout
    // bounds how late a SIGTERM is noticed
    // ImGui settles a click or a key over the next frames, so those follow at once
    bool have = w->busyFrames > 0 ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, waitMs) != 0;
    if (w->busyFrames > 0) --w->busyFrames;
    if (have) w->busyFrames = 3;
    while (have) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) w->quit = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(w->window))
            w->quit = true;
        have = SDL_PollEvent(&event) != 0;
    }
    if (w->quit || QuitRequested()) return false;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 minTicks = frequency * static_cast<Uint64>(minFrameMs) / 1000;
    const Uint64 since = SDL_GetPerformanceCounter() - w->frameStart;
    if (w->frameStart != 0 && since < minTicks) SDL_Delay(static_cast<Uint32>((minTicks - since) * 1000 / frequency));
    w->frameStart = SDL_GetPerformanceCounter();
    SDL_GL_MakeCurrent(w->window, w->context);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    return true;
}

void EndGuiFrame(GuiWindow* w, bool clear)
{
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->window, &width, &height);
    glViewport(0, 0, width, height);
    if (clear) {
        glClearColor(0.12f, 0.12f, 0.13f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w->window);
}

void CloseGuiWindow(GuiWindow* w)
{
    if (w == nullptr) return;
    if (w->imgui) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (w->context != nullptr) SDL_GL_DeleteContext(w->context);
    if (w->window != nullptr) SDL_DestroyWindow(w->window);
    delete w;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HostSurface GuiSurface(GuiWindow* w)
{
    HostSurface out;
    out.impl = w;
    out.makeCurrent = GuiMakeCurrent;
    out.present = GuiPresent;
    out.getSize = GuiGetSize;
    SDL_GetWindowPosition(w->window, &out.originX, &out.originY);
    const int display = SDL_GetWindowDisplayIndex(w->window);
    out.screenNumber = display > 0 ? display : 0;
    out.isPreview = true;
    return out;
}
