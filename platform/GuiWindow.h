// A window of Tarvo's own for the settings: SDL2 with an OpenGL context and
// Dear ImGui's SDL2 and OpenGL 2 backends. The caller draws its controls
// between BeginGuiFrame and EndGuiFrame; the window only pumps events.
#pragma once

#include <string>

struct GuiWindow;

// Opens a resizable window; null with a reason when there is no display.
GuiWindow* OpenGuiWindow(const char* title, int width, int height, std::string* error);
// Waits at most waitMs for input, hands the events to ImGui and starts its
// frame. False when the window should close (its close button, SIGTERM, SIGINT).
bool BeginGuiFrame(GuiWindow* window, int waitMs);
// Clears to the given grey, draws ImGui's frame and presents it.
void EndGuiFrame(GuiWindow* window);
void CloseGuiWindow(GuiWindow* window);
