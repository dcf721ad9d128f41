// A window of Tarvo's own for the settings: SDL2 with an OpenGL context and
// Dear ImGui's SDL2 and OpenGL 2 backends. The caller draws its controls
// between BeginGuiFrame and EndGuiFrame; the window only pumps events.
#pragma once

#include "platform/Surface.h"

#include <string>

struct GuiWindow;

// Opens a resizable window; null with a reason when there is no display.
GuiWindow* OpenGuiWindow(const char* title, int width, int height, std::string* error);
// Waits at most waitMs for input, hands the events to ImGui and starts its
// frame, never sooner than minFrameMs after the previous frame began. False
// when the window should close (its close button, SIGTERM, SIGINT).
bool BeginGuiFrame(GuiWindow* window, int waitMs, int minFrameMs);
// Draws ImGui's frame over what is in the back buffer (cleared to grey first
// when asked) and presents it.
void EndGuiFrame(GuiWindow* window, bool clear);
// The window's own context as a surface for a view drawing under the
// controls; presenting is left to EndGuiFrame, and the window owns it all.
HostSurface GuiSurface(GuiWindow* window);
void CloseGuiWindow(GuiWindow* window);
