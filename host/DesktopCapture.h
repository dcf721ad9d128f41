// Reads the screen before Tarvo's views map, and turns a capture of it into
// the ground texture: each side scaled to its nearest power of two within the
// detail's limit. An all-black capture counts as none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CapturedScreen;

// The whole screen as it is, for a run whose ground is the screen: each
// Wayland output through wlr-screencopy where $WAYLAND_DISPLAY is set, or
// the desktop portal's screenshot where the compositor has no screencopy;
// else the X root window. On Wayland
// one line on stderr says how it was read; where it cannot be, *why says so
// (empty off Wayland, where a missing X server needs no word).
bool ReadScreenBeforeViews(std::vector<CapturedScreen>* shots, std::string* why);

// On return *name is a texture of the current context holding the capture, or 0.
void GetDesktopTexture(uint32_t* name, int detail, const CapturedScreen& capture);

// The nearest power of two of a side on a logarithmic scale, within limit.
int NearestPowerOfTwo(int side, int limit);
