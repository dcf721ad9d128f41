// Turns a capture of the screen into the ground texture: each side scaled to
// its nearest power of two within the detail's limit. An all-black capture
// counts as none.
#pragma once

#include <cstdint>

struct CapturedScreen;

// On return *name is a texture of the current context holding the capture, or 0.
void GetDesktopTexture(uint32_t* name, int detail, const CapturedScreen& capture);

// The nearest power of two of a side on a logarithmic scale, within limit.
int NearestPowerOfTwo(int side, int limit);
