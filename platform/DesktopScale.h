// The scale the user's desktop asks applications to draw their interface at,
// from the settings desktops leave for toolkits: GDK_SCALE (GNOME and GTK
// desktops, whole numbers), QT_SCALE_FACTOR (KDE Plasma), the X resource
// Xft.dpi (GNOME, KDE, XFCE and xrdb all set it), else the screen's own DPI.
#pragma once

#include <string>

struct ScaleHints {
    std::string gdkScale;    // $GDK_SCALE
    std::string qtScale;     // $QT_SCALE_FACTOR
    std::string xResources;  // the X server's resource database, as xrdb -query prints it
    float physicalDpi = 0.0f;  // the screen's, 0 when unknown
};

// The first hint that holds a usable value, rounded to quarters, within 1 to 3.
float DesktopScale(const ScaleHints& hints);

// The resource database of $DISPLAY's screen ("" without an X server).
std::string XResourceText();
