// The desktop's interface scale: environment first (a session sets it for
// every program), then the X resources, then what the screen measures.
#include "platform/DesktopScale.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A number that fills the text; 0 otherwise.
float Number(const std::string& text)
{
    if (text.empty()) return 0.0f;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Trailing characters make the whole text invalid, so "1.5x" gives 0, as do zero, negative and
    // infinite values.
    return end != nullptr && *end == '\0' && std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

float XftDpi(const std::string& resources)
{
    std::istringstream lines(resources);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Xft.dpi:", 0) != 0) continue;
        std::string value = line.substr(8);
        const size_t first = value.find_first_not_of(" \t");
        // Number refuses trailing blanks, so they are trimmed here, with the carriage return of a
        // CRLF line.
        value = first == std::string::npos ? "" : value.substr(first, value.find_last_not_of(" \t\r") - first + 1);
        return Number(value);
    }
    return 0.0f;
}

}  // namespace

float DesktopScale(const ScaleHints& hints)
{
    // Zero means no usable value and stays zero when divided by 96, so each source is tried only
    // after those before it fail.
    float scale = Number(hints.gdkScale);
    if (scale == 0.0f) scale = Number(hints.qtScale);
    if (scale == 0.0f) scale = XftDpi(hints.xResources) / 96.0f;
    if (scale == 0.0f) scale = hints.physicalDpi / 96.0f;
    if (!(scale > 0.0f)) return 1.0f;
    // Rounds to the nearest quarter: 110 dpi gives 1.146, then 1.25. Results stay within 1 to 3.
    return std::clamp(std::round(scale * 4.0f) / 4.0f, 1.0f, 3.0f);
}

std::string XResourceText()
{
    if (std::getenv("DISPLAY") == nullptr) return "";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return "";
    const char* resources = XResourceManagerString(display);
    // The string belongs to the display, so it is copied before the display closes.
    std::string text = resources != nullptr ? resources : "";
    XCloseDisplay(display);
    return text;
}
