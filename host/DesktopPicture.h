// Finds the desktop's own picture for one monitor, in the settings of the
// desktop the user runs: GNOME, KDE Plasma, XFCE, MATE, Cinnamon, or the files
// of feh and nitrogen. Per monitor where the desktop keeps one, else the
// desktop-wide picture; "" when none is found (the caller falls back).
#pragma once

#include <string>
#include <vector>

struct DesktopScreen {
    int monitorIndex = 0;      // the monitor's index among the X/SDL monitors
    std::string outputName;    // e.g. "HDMI-1" (XFCE keys its settings by it), may be empty
    int width = 1920;          // for GNOME background XML: the file nearest this size
    int height = 1080;
};

std::string FindDesktopPicture(const DesktopScreen& screen);

// The parts, each reading one desktop's own format.
std::string ParseGSettingsString(const std::string& printed);  // 'text' as gsettings prints it
std::string FileUriToPath(const std::string& uriOrPath);        // file:// URIs decoded, paths kept; "" for a NUL
std::string ParseXfconfString(const std::string& printed);     // the value xfconf-query prints
std::string PickFromGnomeBackgroundXml(const std::string& xml, int width, int height);
std::string KdeWallpaper(const std::string& appletsrc, int monitorIndex);
std::vector<std::string> FehPictures(const std::string& fehbg);
std::string NitrogenPicture(const std::string& config, int monitorIndex);
