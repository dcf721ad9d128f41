// Fuzz target: every reader of a desktop's own settings, each given the input
// as the text it reads: gsettings output, file:// URIs, xfconf-query output, a
// GNOME background XML, KDE's appletsrc, ~/.fehbg and nitrogen's bg-saved.cfg.
// The first four bytes, when present, give the screen's size and monitor.
#include "host/DesktopPicture.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // sizes and monitor numbers from one byte each, signed, scaled to reach the extremes
    const auto number = [&](size_t i) {
        if (i >= size) return 0;
        const int b = static_cast<int8_t>(data[i]);
        return b == -128 ? INT32_MIN : b == 127 ? INT32_MAX : b * 40;
    };
    const int width = number(0);
    const int height = number(1);
    const int monitor = number(2) / 40;

    FileUriToPath(ParseGSettingsString(text));
    FileUriToPath(text);
    ParseXfconfString(text);
    PickFromGnomeBackgroundXml(text, width, height);
    FileUriToPath(KdeWallpaper(text, monitor));
    FehPictures(text);
    NitrogenPicture(text, monitor);
    return 0;
}
