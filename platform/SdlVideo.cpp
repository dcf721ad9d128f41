// SDL video start with the invisible fallback drivers refused.
#include "platform/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

// Starts SDL's video subsystem, then looks at the driver SDL settled on and undoes the start when
// that driver draws nowhere and the environment did not ask for it.
const char* const kNoDisplay =
    "no display to open a window on (DISPLAY and WAYLAND_DISPLAY reach no display server); "
    "for pictures without a display use --render FILE.png";

bool DrawsNowhere(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool StartSdlVideo(std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error != nullptr) *error = std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The name only has to occur in the variable, so with SDL_VIDEODRIVER set to "x11,dummy" the
    // dummy driver is accepted.
    if (DrawsNowhere(driver) && (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error != nullptr) *error = kNoDisplay;
        return false;
    }
    return true;
}
