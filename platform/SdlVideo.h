// Starting SDL's video for a window of Tarvo's own. With no display server
// SDL falls back to drivers that draw nowhere (offscreen, dummy): a window
// there is one nobody can see, so that counts as no display.
#pragma once

#include <string>

// SDL_InitSubSystem(SDL_INIT_VIDEO) on a driver that shows its windows; false
// with a one-line reason (naming --render for pictures without a display)
// otherwise, and video is not left started. An offscreen or dummy driver
// asked for by name in SDL_VIDEODRIVER is taken as asked.
bool StartSdlVideo(std::string* error);
