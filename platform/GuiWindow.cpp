// The settings window's SDL2 window, OpenGL context and ImGui backends; the
// controls themselves are drawn by the host.
#include "platform/GuiWindow.h"

#include "platform/SdlVideo.h"

#include "platform/DesktopScale.h"
#include "platform/GuiFonts.h"
#include "platform/PictureCodec.h"
#include "platform/Signals.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

struct GuiWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imgui = false;
    bool quit = false;
    int busyFrames = 0;  // frames still drawn without waiting after the last input
    Uint64 frameStart = 0;
    float scale = 1.0f;
    int tab = 0;
    // A key released in the frame it was pressed in: its release is handed
    // over a frame later, as ImGui sees keys only as held or not once a frame.
    std::vector<SDL_Event> deferred;
    int holdFrames = 0;
    FontRanges fontRanges;  // the atlas reads its glyph ranges from here
    std::string fontFile;
    float fontPixels = 15.0f;
    std::string shownText;             // what the fonts were loaded for
    std::vector<uint32_t> askedFor;    // its characters beyond ASCII, ascending
    bool fontsStale = false;           // new characters: the atlas is made again before the next frame
};

namespace {

// The atlas's fonts for the window's own words and the text it was told of;
// ImGui's own font when the window's cannot be read.
void LoadFonts(GuiWindow* w)
{
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    if (!AddFontsForText(io.Fonts, w->fontFile, w->fontPixels, w->shownText, &w->fontRanges)) {
        ImFontConfig config;
        config.SizePixels = std::round(13.0f * w->scale);
        io.Fonts->AddFontDefault(&config);
    }
}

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

float ScaleFor(int display)
{
    if (const char* forced = std::getenv("TARVO_SCALE")) {
        const float value = std::strtof(forced, nullptr);
        if (value >= 0.5f && value <= 4.0f) return value;
    }
    ScaleHints hints;
    if (const char* gdk = std::getenv("GDK_SCALE")) hints.gdkScale = gdk;
    if (const char* qt = std::getenv("QT_SCALE_FACTOR")) hints.qtScale = qt;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") hints.xResources = XResourceText();
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) hints.physicalDpi = dpi;
    return DesktopScale(hints);
}

void SetIcon(SDL_Window* window, const std::string& png)
{
    DecodedPicture picture;
    if (png.empty() || !DecodePictureFile(png.c_str(), nullptr, &picture, nullptr) || picture.bitsPerPixel != 32) return;
    SDL_Surface* const icon = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height,
                                                                 32, picture.stride, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

GuiWindow* OpenGuiWindow(const GuiWindowRequest& request, std::string* error)
{
    // SDL reads the class when its video starts; the settings window is the
    // process's only window
    if (request.windowClass != nullptr) {
        setenv("SDL_VIDEO_X11_WMCLASS", request.windowClass, 1);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", request.windowClass, 1);
    }
    if (!StartSdlVideo(error)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    auto* w = new GuiWindow;
    w->scale = ScaleFor(0);
    // never larger than the screen it opens on
    int width = static_cast<int>(static_cast<float>(request.width) * w->scale);
    int height = static_cast<int>(static_cast<float>(request.height) * w->scale);
    SDL_Rect usable = {};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w->window = SDL_CreateWindow(request.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w->window == nullptr) {
        // a display without a stencil buffer: the preview's car shadows are then filled in full
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        w->window = SDL_CreateWindow(request.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (w->window != nullptr) w->context = SDL_GL_CreateContext(w->window);
    if (w->context == nullptr) {
        *error = std::string("no OpenGL window: ") + SDL_GetError();
        CloseGuiWindow(w);
        return nullptr;
    }
    SetIcon(w->window, request.iconPng);
    SDL_SetWindowMinimumSize(w->window, 640, 480);
    SDL_GL_MakeCurrent(w->window, w->context);
    SDL_GL_SetSwapInterval(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // the window's layout is fixed by the program; no imgui.ini beside the user's files
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().ScaleAllSizes(w->scale);
    w->fontFile = request.fontFile;
    w->fontPixels = std::round(request.fontSize * w->scale);
    w->shownText = request.shownText;
    w->askedFor = TextCodepoints(w->shownText);
    LoadFonts(w);
    ImGui_ImplSDL2_InitForOpenGL(w->window, w->context);
    // Tab is walked by the caller over every control, not only the text fields
    io.KeyMap[ImGuiKey_Tab] = -1;
    ImGui_ImplOpenGL2_Init();
    w->imgui = true;
    InstallQuitSignals();
    return w;
}

namespace {

void PumpEvents(GuiWindow* w, int waitMs)
{
    // Events held back from the last frame come first, then SDL's queue.
    std::vector<SDL_Event> held;
    held.swap(w->deferred);
    size_t next = 0;
    SDL_Event event;
    // sleeping in the wait keeps an idle window from spinning; the timeout
    // bounds how late a SIGTERM is noticed
    // ImGui settles a click or a key over the next frames, so those follow at once
    bool have = false;
    if (!held.empty()) event = held[next++], have = true;
    else have = w->busyFrames > 0 ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, waitMs) != 0;
    if (w->busyFrames > 0) --w->busyFrames;
    if (have) w->busyFrames = 3;
    std::vector<SDL_Scancode> pressed;
    bool typed = false;
    const auto advance = [&] {
        if (next < held.size()) event = held[next++];
        else return SDL_PollEvent(&event) != 0;
        return true;
    };
    while (have) {
        const bool tab = event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_TAB;
        const bool releasedNow = event.type == SDL_KEYUP && std::find(pressed.begin(), pressed.end(),
                                                                      event.key.keysym.scancode) != pressed.end();
        if (releasedNow || (tab && typed)) {
            // ImGui sees a key only as held or not once a frame, and what was
            // typed before a Tab belongs to the control the Tab leaves
            w->deferred.push_back(event);
            w->busyFrames = 3;
            if (tab) break;
            have = advance();
            continue;
        }
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) w->quit = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(w->window))
            w->quit = true;
        if (event.type == SDL_TEXTINPUT) typed = true;
        if (event.type == SDL_KEYDOWN) {
            pressed.push_back(event.key.keysym.scancode);
            typed = true;
        }
        if (tab) {
            // one Tab a frame; the focus it moves settles over two frames
            w->tab = (event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1;
            w->holdFrames = 2;
            break;
        }
        have = advance();
    }
    // what was not looked at yet keeps its place, before SDL's queue
    while (next < held.size()) w->deferred.push_back(held[next++]);
}

}  // namespace

bool BeginGuiFrame(GuiWindow* w, int waitMs, int minFrameMs)
{
    w->tab = 0;
    if (w->holdFrames > 0) {
        // a Tab is moving the focus: what was typed after it waits in SDL's
        // queue until the control reached is ready for it
        --w->holdFrames;
        w->busyFrames = std::max(w->busyFrames, 1);
    } else {
        PumpEvents(w, waitMs);
    }
    if (w->quit || QuitRequested()) return false;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 minTicks = frequency * static_cast<Uint64>(minFrameMs) / 1000;
    const Uint64 since = SDL_GetPerformanceCounter() - w->frameStart;
    if (w->frameStart != 0 && since < minTicks) SDL_Delay(static_cast<Uint32>((minTicks - since) * 1000 / frequency));
    w->frameStart = SDL_GetPerformanceCounter();
    SDL_GL_MakeCurrent(w->window, w->context);
    if (w->fontsStale) {
        // the backend makes the atlas's texture again in its NewFrame
        ImGui_ImplOpenGL2_DestroyFontsTexture();
        LoadFonts(w);
        w->fontsStale = false;
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    return true;
}

bool EndGuiFrame(GuiWindow* w, bool clear, const std::string& snapshotPng, std::string* error)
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
    bool written = true;
    if (!snapshotPng.empty()) {
        std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
        // OpenGL counts rows from the bottom
        std::vector<unsigned char> topFirst(bottomUp.size());
        const size_t stride = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y)
            std::copy_n(&bottomUp[(static_cast<size_t>(height) - 1 - y) * stride], stride, &topFirst[y * stride]);
        std::string reason;
        written = WritePngFile(snapshotPng, topFirst.data(), width, height, static_cast<int>(stride), 24, &reason);
        if (!written && error != nullptr) *error = reason;
    }
    SDL_GL_SwapWindow(w->window);
    return written;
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

float GuiScale(const GuiWindow* w) { return w->scale; }

bool GuiKeyPressed(GuiKey key)
{
    switch (key) {
    case GuiKey::Escape: return ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE);
    case GuiKey::Enter: return ImGui::IsKeyPressed(SDL_SCANCODE_RETURN) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER);
    case GuiKey::Backspace: return ImGui::IsKeyPressed(SDL_SCANCODE_BACKSPACE);
    case GuiKey::Q: return ImGui::IsKeyPressed(SDL_SCANCODE_Q);
    }
    return false;
}

int GuiTabPressed(const GuiWindow* w) { return w->tab; }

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

void ShowGuiText(GuiWindow* w, const std::string& utf8)
{
    const std::vector<uint32_t> wanted = TextCodepoints(utf8);
    if (std::includes(w->askedFor.begin(), w->askedFor.end(), wanted.begin(), wanted.end())) return;
    w->shownText += utf8;
    w->askedFor = TextCodepoints(w->shownText);
    w->fontsStale = true;
}
