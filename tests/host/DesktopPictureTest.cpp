// The desktop picture lookup: each desktop's own format, per-monitor and
// desktop-wide entries, a fake gsettings and xfconf-query on PATH standing in
// for GNOME and XFCE, and KDE's file in the configuration folder.
#include "host/DesktopPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// Tests the lookup at two levels. The first tests hand literal settings text to the parsers and
// compare the path that comes back, an empty string meaning no picture. The later ones write
// scripts, settings and picture files into a TempDir, point the process environment at it and call
// FindDesktopPicture, so that running the command, parsing its answer and checking the file are
// covered together. Environment variables belong to the whole process, which is why
// DesktopEnvironment wraps the last three tests; it has to be created after the folder it points
// into and before the first lookup.
TEST(DesktopPicture, GSettingsStringsAndFileUris)
{
    // The rows cover a percent escape, a backslash-escaped quote, the "@s " type prefix, an empty
    // setting, and an error text without quotes that must not pass for a path.
    const struct {
        const char* printed;
        const char* path;
    } cases[] = {
        {"'file:///usr/share/backgrounds/a%20b.jpg'\n", "/usr/share/backgrounds/a b.jpg"},
        {"'/home/u/Pictures/it\\'s.png'\n", "/home/u/Pictures/it's.png"},
        {"@s 'file:///x.webp'", "/x.webp"},
        {"''\n", ""},
        {"No such schema\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUriToPath(ParseGSettingsString(c.printed)), c.path) << c.printed;
}

TEST(DesktopPicture, GnomeBackgroundXmlPicksTheNearestSize)
{
    const std::string xml =
        "<background><static><duration>8640000.0</duration><file>"
        "<size width=\"1024\" height=\"768\">/bg/small.jpg</size>"
        "<size width=\"1920\" height=\"1080\">/bg/hd.jpg</size>"
        "<size width=\"3840\" height=\"2160\">/bg/uhd.jpg</size>"
        "</file></static></background>";
    // No entry is 1920 x 1200. The 1920 x 1080 one differs by 120 in height alone, while the other
    // two are off in both directions.
    EXPECT_EQ(PickFromGnomeBackgroundXml(xml, 1920, 1200), "/bg/hd.jpg");
    // A screen smaller than every entry still gets a picture, the smallest one here.
    EXPECT_EQ(PickFromGnomeBackgroundXml(xml, 800, 600), "/bg/small.jpg");
    // A file element with no size entries holds the path itself, so the screen's 1 x 1 plays no
    // part.
    EXPECT_EQ(PickFromGnomeBackgroundXml("<background><static><file>/bg/one.svg</file></static></background>", 1, 1),
              "/bg/one.svg");
    EXPECT_EQ(PickFromGnomeBackgroundXml("<background/>", 1, 1), "");
}

TEST(DesktopPicture, OutsideNumbersThatDoNotFitAreNoNumbers)
{
    // sizes past any integer type, signs and junk count as no size: the true 1920 x 1080 entry is nearest
    const char* const hostile[][2] = {
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775807", "9223372036854775807"},
        {"18446744073709551617", "1"},
        {"+1920", "1080x"},
        {" 1920", ""},
    };
    // A lenient parser would be caught here: 18446744073709551617 is 2^64 + 1 and wraps to 1 in 64
    // bits, and "+1920" with "1080x" would read as an exact match for the screen.
    for (const auto& h : hostile) {
        // The bad size stands both before and after the good one, so neither a first-wins nor a
        // last-wins rule can give the right answer by luck.
        const std::string xml = std::string("<file><size width=\"") + h[0] + "\" height=\"" + h[1] +
                                "\">/bg/hostile.jpg</size><size width=\"1920\" height=\"1080\">/bg/hd.jpg</size>"
                                "<size width=\"" + h[0] + "\" height=\"" + h[1] + "\">/bg/late.jpg</size></file>";
        EXPECT_EQ(PickFromGnomeBackgroundXml(xml, 1920, 1080), "/bg/hd.jpg") << h[0] << " " << h[1];
        // INT32_MIN minus 1920 does not fit in 32 bits, so these screen sizes strain the distance
        // calculation. Which picture wins is left open; one must come out.
        EXPECT_FALSE(PickFromGnomeBackgroundXml(xml, INT32_MIN, INT32_MAX).empty());
    }

    // KDE: containment numbers grow past any small table; numbers that do not fit are skipped
    const std::string appletsrc =
        "[Containments][18446744073709551616]\nlastScreen=0\n"
        "[Containments][18446744073709551616][Wallpaper][org.kde.image][General]\nImage=/pics/overflow.jpg\n"
        "[Containments][152]\nlastScreen=9223372036854775808\n"
        "[Containments][152][Wallpaper][org.kde.image][General]\nImage=/pics/first.jpg\n"
        "[Containments][-3]\nlastScreen=1\n"
        "[Containments][-3][Wallpaper][org.kde.image][General]\nImage=/pics/negative.jpg\n"
        "[Containments][153]\nlastScreen=1\n"
        "[Containments][153][Wallpaper][org.kde.image][General]\nImage=/pics/second.jpg\n";
    // Containment -3 also claims screen 1 and stands earlier in the text, so negative.jpg would be
    // returned if its number were accepted.
    EXPECT_EQ(KdeWallpaper(appletsrc, 1), "/pics/second.jpg");
    // 2^64 would wrap to containment 0, and overflow.jpg is first in the text, yet it may not even
    // serve as the fallback. Containment 152 is valid but its lastScreen, 2^63, is not, so it
    // matches no screen while its picture still counts as the first one.
    EXPECT_EQ(KdeWallpaper(appletsrc, 0), "/pics/first.jpg");  // screen 0 is nowhere: the first picture kept

    // file:// escapes are exactly two hex digits; a NUL makes no path
    const struct {
        const char* uri;
        const char* path;
    } uris[] = {
        {"file:///a%2Fb%41", "/a/bA"}, {"file:///a%-1b", "/a%-1b"}, {"file:///a% 1", "/a% 1"},
        {"file:///a%+f", "/a%+f"},     {"file:///a%4", "/a%4"},     {"file:///a%00.jpg", ""},
        {"file:///a%", "/a%"},
    };
    // Signs and spaces are tried because the C number parsers accept them before hex digits. A
    // malformed escape stays in the path as written, whereas %00 voids the whole path, since a C
    // string would end there and name another file.
    for (const auto& u : uris) EXPECT_EQ(FileUriToPath(u.uri), u.path) << u.uri;

    // Unlike gsettings, the answer here is a bare path without quotes, so an inner space stays and
    // just the line end goes.
    EXPECT_EQ(ParseXfconfString("/pics/a b.jpg\n"), "/pics/a b.jpg");
    EXPECT_EQ(ParseXfconfString("/pics/one.jpg\n/pics/two.jpg\n"), "/pics/one.jpg");
    // The length 13 covers "/pics/a", the NUL and "b.jpg". Without it the string would be built
    // only up to the NUL, and the case would test nothing.
    EXPECT_EQ(ParseXfconfString(std::string("/pics/a\0b.jpg\n", 13)), "");
}

TEST(DesktopPicture, KdeKeepsOnePicturePerScreen)
{
    // A screen's picture is spread over two groups joined by the containment number: lastScreen=1
    // stands under containment 7, and the Image of 7's wallpaper group is right.png.
    const std::string appletsrc =
        "[Containments][1]\nactivityId=a\nlastScreen=0\nplugin=org.kde.plasma.folder\n\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///pics/left.jpg\n\n"
        "[Containments][7]\nlastScreen=1\n\n"
        "[Containments][7][Wallpaper][org.kde.image][General]\nImage=/pics/right.png\n";
    // The value comes back as stored, scheme included; turning a URI into a path is a separate
    // step.
    EXPECT_EQ(KdeWallpaper(appletsrc, 0), "file:///pics/left.jpg");
    EXPECT_EQ(KdeWallpaper(appletsrc, 1), "/pics/right.png");
    EXPECT_EQ(KdeWallpaper(appletsrc, 2), "file:///pics/left.jpg");  // no entry: the first one found
    EXPECT_EQ(KdeWallpaper("", 0), "");
}

TEST(DesktopPicture, FehAndNitrogenFiles)
{
    // The second name uses the shell's way of putting a quote inside single quotes: close, escaped
    // quote, reopen. The three pieces form one word, so two pictures are expected, and the options
    // before them are not taken for pictures.
    const std::vector<std::string> feh =
        FehPictures("#!/bin/sh\nfeh --no-fehbg --bg-fill '/pics/one.jpg' '/pics/it'\\''s two.png' \n");
    ASSERT_EQ(feh.size(), 2u);
    EXPECT_EQ(feh[0], "/pics/one.jpg");
    EXPECT_EQ(feh[1], "/pics/it's two.png");

    const std::string nitrogen = "[xin_0]\nfile=/pics/a.jpg\nmode=5\n\n[xin_1]\nfile=/pics/b.jpg\nmode=5\n";
    EXPECT_EQ(NitrogenPicture(nitrogen, 1), "/pics/b.jpg");
    // There is no xin_3 section, so the first picture in the file is used.
    EXPECT_EQ(NitrogenPicture(nitrogen, 3), "/pics/a.jpg");
    // A section that is not named after a screen number can still supply the picture, here for
    // screen 2.
    EXPECT_EQ(NitrogenPicture("[:0.0]\nfile=/pics/all.jpg\n", 2), "/pics/all.jpg");
}

TEST(DesktopPicture, FakeGSettingsOnPathStandsInForGnome)
{
    TempDir dir;
    const std::string picture = dir.Write("pics/dark.jpg", std::string("not decoded here"));
    dir.Write("pics/light.jpg", std::string("x"));
    // Only schema and key are matched, and every other query fails. Both pictures exist, so
    // getting the dark one back proves that the colour scheme was asked for and obeyed.
    const std::string script = dir.Write("bin/gsettings",
                                         "#!/bin/sh\n"
                                         "case \"$2 $3\" in\n"
                                         "  'org.gnome.desktop.interface color-scheme') echo \"'prefer-dark'\" ;;\n"
                                         "  'org.gnome.desktop.background picture-uri-dark') echo \"'file://" +
                                             picture + "'\" ;;\n"
                                                       "  'org.gnome.desktop.background picture-uri') echo \"'file://" +
                                             dir.File("pics/light.jpg") + "'\" ;;\n"
                                                                          "  *) exit 1 ;;\n"
                                                                          "esac\n");
    // Without the execute bit the search along PATH would pass over the script.
    chmod(script.c_str(), 0755);
    // The values are copied into strings because a later setenv may invalidate the pointer getenv
    // returned.
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // The fake folder goes in front, so its gsettings is found before an installed one.
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);

    DesktopScreen screen;
    EXPECT_EQ(FindDesktopPicture(screen), picture);

    // a desktop setting naming a file that is not there gives nothing
    std::remove(picture.c_str());
    // The light picture has to go as well, or a lookup that turned to it would still find a file
    // and the empty result below would not hold.
    std::remove(dir.File("pics/light.jpg").c_str());
    EXPECT_EQ(FindDesktopPicture(screen), "");

    setenv("PATH", oldPath.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
}

namespace {

// Points PATH, HOME, XDG_CONFIG_HOME and XDG_CURRENT_DESKTOP at a test's own
// folder for its lifetime; PATH holds only the folder's bin/, so no real
// gsettings or xfconf-query answers.
class DesktopEnvironment {
public:
    DesktopEnvironment(const TempDir& dir, const char* desktop)
    {
        for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
            // A null result is recorded in the set flag, so that the destructor can tell a
            // variable that was missing from one that was empty.
            const char* value = std::getenv(name);
            saved.push_back({name, value != nullptr ? value : "", value != nullptr});
        }
        setenv("PATH", dir.File("bin").c_str(), 1);
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    }
    // Runs on each way out of a test, including the early return of a failed ASSERT, so later
    // tests get the former environment back.
    ~DesktopEnvironment()
    {
        for (const Saved& s : saved) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

private:
    struct Saved {
        // Points at a string literal from the constructor's list, which lives as long as the
        // program, so no copy is needed.
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
};

}  // namespace

TEST(DesktopPicture, XfceIsAskedByOutputNameThenByMonitorIndex)
{
    TempDir dir;
    const std::string byName = dir.Write("pics/hdmi.jpg", std::string("x"));
    const std::string byIndex = dir.Write("pics/second.png", std::string("x"));
    // The first check pins down the exact form of the call; a query with other options fails. With
    // PATH reduced to bin/, the script relies on /bin/sh and what the shell itself provides.
    const std::string script = dir.Write(
        "bin/xfconf-query",
        "#!/bin/sh\n"
        "[ \"$1 $2 $3\" = '-c xfce4-desktop -p' ] || exit 1\n"
        "case \"$4\" in\n"
        "  /backdrop/screen0/monitorHDMI-1/workspace0/last-image) echo '" + byName + "' ;;\n"
        "  /backdrop/screen0/monitor1/workspace0/last-image) echo '" + byIndex + "' ;;\n"
        "  *) echo \"Property \\\"$4\\\" does not exist on channel \\\"xfce4-desktop\\\".\" >&2; exit 1 ;;\n"
        "esac\n");
    chmod(script.c_str(), 0755);
    const DesktopEnvironment environment(dir, "XFCE");

    const struct {
        const char* output;
        int index;
        std::string expected;
    } cases[] = {
        {"HDMI-1", 0, byName},
        {"HDMI-1", 1, byName},  // the output's own setting comes first
        {"", 1, byIndex},       // no output name: the older index keys
        {"DP-2", 1, byIndex},   // nothing kept for this output: its index
        {"DP-2", 0, ""},        // neither: nothing found
    };
    // For DP-2 with index 1, the monitorDP-2 key fails and monitor1 then gives second.png. With
    // index 0, monitor0 fails too and the result is empty.
    for (const auto& c : cases) {
        DesktopScreen screen;
        screen.outputName = c.output;
        screen.monitorIndex = c.index;
        EXPECT_EQ(FindDesktopPicture(screen), c.expected) << c.output << " " << c.index;
    }
}

TEST(DesktopPicture, KdeFileInTheConfigFolderGivesEachScreenItsPicture)
{
    TempDir dir;
    const std::string left = dir.Write("pics/left side.jpg", std::string("x"));
    const std::string right = dir.Write("pics/right.png", std::string("x"));
    // Containment numbers run against the screen numbers: 2 belongs to screen 1 and 9 to screen 0.
    // Taking the number or the position for the screen would swap the pictures, and right.png is
    // the fallback because it stands first.
    dir.Write("config/plasma-org.kde.plasma.desktop-appletsrc",
              "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
              "[Containments][2]\nactivityId=6a\nformfactor=0\nlastScreen=1\nplugin=org.kde.plasma.folder\n\n"
              "[Containments][2][Wallpaper][org.kde.image][General]\nImage=" + right + "\n\n"
              "[Containments][9]\nlastScreen=0\nplugin=org.kde.plasma.folder\n\n"
              "[Containments][9][Wallpaper][org.kde.image][General]\nImage=file://" + dir.File("pics/left%20side.jpg") +
                  "\nSlidePaths=/usr/share/wallpapers/\n");
    const DesktopEnvironment environment(dir, "KDE");

    DesktopScreen screen;
    screen.monitorIndex = 0;
    EXPECT_EQ(FindDesktopPicture(screen), left);  // a file:// URI, decoded
    screen.monitorIndex = 1;
    EXPECT_EQ(FindDesktopPicture(screen), right);
    screen.monitorIndex = 2;  // a screen Plasma never saw: the first picture it keeps
    EXPECT_EQ(FindDesktopPicture(screen), right);
}

// Each desktop query runs once per run, however many views and lookups ask:
// two screens and a second lookup of the first find the picture with one
// run of each gsettings query.
TEST(DesktopPicture, EachQueryRunsOncePerRun)
{
    TempDir dir;
    const std::string picture = dir.Write("pics/wall.jpg", std::string("x"));
    const std::string log = dir.File("asked.txt");
    // Each call is logged before it is answered, so queries that fail are counted too.
    const std::string script = dir.Write("bin/gsettings",
                                         "#!/bin/sh\n"
                                         "echo \"$2 $3\" >> '" + log + "'\n"
                                         "case \"$2 $3\" in\n"
                                         "  'org.gnome.desktop.background picture-uri') echo \"'file://" + picture +
                                             "'\" ;;\n"
                                             "  *) exit 1 ;;\n"
                                             "esac\n");
    chmod(script.c_str(), 0755);
    const DesktopEnvironment environment(dir, "GNOME");

    DesktopScreen first, second;
    // Index and width differ from the first screen, yet neither may lead to another run of the
    // queries.
    second.monitorIndex = 1;
    second.width = 1280;
    EXPECT_EQ(FindDesktopPicture(first), picture);
    EXPECT_EQ(FindDesktopPicture(second), picture);
    EXPECT_EQ(FindDesktopPicture(first), picture);
    std::ifstream in(log);
    std::vector<std::string> asked;
    for (std::string line; std::getline(in, line);) asked.push_back(line);
    // Sorting leaves the order of the queries open; only which ones ran, and how often, is
    // checked.
    std::sort(asked.begin(), asked.end());
    // The colour scheme query fails and still appears once over three lookups, so a failure is
    // remembered like an answer. When all tests share one process, answers from the earlier GNOME
    // test must not be reused either, or the log would lack these lines.
    EXPECT_EQ(asked, (std::vector<std::string>{"org.gnome.desktop.background picture-uri",
                                               "org.gnome.desktop.interface color-scheme"}));
}
