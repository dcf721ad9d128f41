// The interface scale from what desktops leave for toolkits, in the order a
// session's own setting beats the X resources, which beat the screen's DPI.
#include "platform/DesktopScale.h"

#include <gtest/gtest.h>

TEST(DesktopScale, TheFirstUsableHintWins)
{
    // as xrdb -query prints the database GNOME's settings daemon sets
    const std::string xft144 = "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n";
    const struct {
        ScaleHints hints;
        float scale;
        const char* what;
    } cases[] = {
        {{"2", "", xft144, 96.0f}, 2.0f, "GDK_SCALE before Xft.dpi"},
        {{"", "1.5", xft144, 96.0f}, 1.5f, "QT_SCALE_FACTOR before Xft.dpi"},
        {{"", "", xft144, 96.0f}, 1.5f, "Xft.dpi before the screen's DPI"},
        {{"", "", "Xft.dpi: 120\n", 0.0f}, 1.25f, "Xft.dpi 120: a quarter more"},
        {{"", "", "", 192.0f}, 2.0f, "the screen's own DPI last"},
        {{"", "", "", 0.0f}, 1.0f, "nothing known"},
        {{"zwei", "", "Xft.dpi: lots\n", 110.0f}, 1.25f, "unreadable hints are passed over"},
        {{"", "", "Xft.dpix: 300\n", 96.0f}, 1.0f, "a resource that only starts alike"},
        {{"8", "", "", 0.0f}, 3.0f, "held within 1 to 3"},
        {{"", "0.5", "", 0.0f}, 1.0f, "held within 1 to 3"},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(DesktopScale(c.hints), c.scale) << c.what;
}
