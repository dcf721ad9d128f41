// A window of Tarvo's own for the settings: SDL2 with an OpenGL context and
// Dear ImGui's SDL2 and OpenGL 2 backends. The caller draws its controls
// between BeginGuiFrame and EndGuiFrame; the window only pumps events.
#pragma once

#include "platform/Surface.h"

#include <string>

struct GuiWindow;

struct GuiWindowRequest {
    const char* title = "Tarvo";
    int width = 1280;        // in the interface's own units, multiplied by the scale
    int height = 800;
    const char* windowClass = nullptr;  // WM_CLASS, matched by a desktop entry's StartupWMClass
    std::string iconPng;     // the window's icon; none when empty or unreadable
    std::string fontFile;    // a TrueType font for the controls; ImGui's own when empty or unreadable
    std::string shownText;   // UTF-8 the window will show beyond its own words (names, folders): its glyphs are loaded
    float fontSize = 15.0f;  // pixels at scale 1
};

// Opens a resizable window scaled for its monitor's DPI, with ImGui's
// keyboard navigation on; null with a reason when there is no display.
GuiWindow* OpenGuiWindow(const GuiWindowRequest& request, std::string* error);
// The interface's scale: the desktop's (GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi),
// else the monitor's DPI over 96, in quarters, 1 to 3 ($TARVO_SCALE replaces it).
float GuiScale(const GuiWindow* window);
// Tab pressed in the frame begun last: 1, with Shift -1, else 0. ImGui itself
// does not see Tab, which only reaches its text fields.
int GuiTabPressed(const GuiWindow* window);
// Waits at most waitMs for input, hands the events to ImGui and starts its
// frame, never sooner than minFrameMs after the previous frame began. False
// when the window should close (its close button, SIGTERM, SIGINT).
bool BeginGuiFrame(GuiWindow* window, int waitMs, int minFrameMs);
// Draws ImGui's frame over what is in the back buffer (cleared to grey first
// when asked) and presents it; with snapshotPng, the frame is also written
// there as a PNG (false with a reason when it cannot be).
bool EndGuiFrame(GuiWindow* window, bool clear, const std::string& snapshotPng = std::string(),
                 std::string* error = nullptr);
// The window's own context as a surface for a view drawing under the
// controls; presenting is left to EndGuiFrame, and the window owns it all.
HostSurface GuiSurface(GuiWindow* window);
void CloseGuiWindow(GuiWindow* window);
// Text the window is about to show (names that arrived later, a catalogue's
// entries): characters its fonts were not loaded for are loaded before the
// next frame.
void ShowGuiText(GuiWindow* window, const std::string& utf8);

// Keys the settings window answers, pressed in the current frame.
enum class GuiKey { Escape, Enter, Backspace, Q };
bool GuiKeyPressed(GuiKey key);
