// The desktop's background drawn by Tarvo (--wallpaper): on a Wayland
// compositor with the layer shell, one background-layer surface per output,
// each an ordinary HostSurface, following outputs as they come and go; on an
// X server, the root window, or a window of Tarvo's own on each monitor just
// below a desktop-icons window.
#pragma once

#include "platform/Surface.h"

#include <string>
#include <vector>

struct WallpaperDesktop;

// Connects to $WAYLAND_DISPLAY, or to $DISPLAY without one. Null, with the
// reason, where there is neither, or the compositor offers no background layer.
WallpaperDesktop* OpenWallpaperDesktop(std::string* why);

// Surfaces of the outputs that came since the last call (at first, every
// output). Each polls Gone once its output is unplugged or the compositor
// closes it, and Resized when the compositor gives it another size or scale;
// it wants a frame only when the compositor asks for one.
std::vector<HostSurface> NewWallpaperSurfaces(WallpaperDesktop* desktop);

// Waits until the compositor says something, a signal arrives or timeout
// seconds pass, and handles what it said. False once the connection is lost.
bool WaitForWallpaperDesktop(WallpaperDesktop* desktop, double timeoutSeconds);

// After every surface of the desktop is destroyed.
void CloseWallpaperDesktop(WallpaperDesktop* desktop);
