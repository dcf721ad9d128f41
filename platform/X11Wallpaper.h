// The desktop's background on an X server, for the wallpaper desktop: the
// root window, or windows of Tarvo's own just below a desktop-icons window.
#pragma once

#include "platform/Surface.h"

#include <string>
#include <vector>

struct X11Wallpaper;

// Null, with the reason, without an X server.
X11Wallpaper* OpenX11Wallpaper(std::string* why);
// The surfaces, on the first call only; none (with the reason) where none could be made.
std::vector<HostSurface> X11WallpaperSurfaces(X11Wallpaper* wallpaper, std::string* why);
// The connection to wait on, and what it said handled.
int X11WallpaperFd(const X11Wallpaper* wallpaper);
void DrainX11Wallpaper(X11Wallpaper* wallpaper);
// After every surface is destroyed.
void CloseX11Wallpaper(X11Wallpaper* wallpaper);
