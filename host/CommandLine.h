// Tarvo's command line: one option table drives the parser, --help, the man
// page and the xscreensaver hack description. Every option takes one dash or
// two. Options that name a stored setting override it for one run only.
#pragma once

#include "host/FrameRate.h"
#include "host/SettingTable.h"

#include <cstdint>
#include <optional>
#include <string>

enum class RunMode {
    Window,      // a window of Tarvo's own (default)
    Fullscreen,  // one full-screen view per monitor
    Wallpaper,   // the desktop's background on every monitor, until a signal ends it
    XWindow,     // draw into a given X window (xscreensaver: --root, --window-id, XSCREENSAVER_WINDOW)
    Render,      // headless run written to a PNG
    Showroom,    // contact sheet of every installed car type
    ListCars,    // print the car catalogue
    Configure,   // the configuration window
    Downloads,   // print the car types the download catalogue offers
    Download,    // install one car type from the download catalogue
};

enum class AssetSharing {
    None,     // every view loads its own, as one view alone does
    Decoded,  // one decode for all; the contexts share no objects, each uploads its own
    All,      // one decode, and one upload for contexts that share objects
};

struct Options {
    RunMode mode = RunMode::Window;
    std::string outputPath;           // --render FILE.png, --showroom FILE.png
    int width = 1280;                 // --size WxH
    int height = 720;
    bool sizeGiven = false;
    double seconds = 10.0;            // --seconds S (headless runs)
    std::optional<uint32_t> seed;     // --seed N replaces the time-based seed
    std::string statsPath;            // --stats FILE.json
    std::string snapshotPath;         // --snapshot FILE.png: the settings window's picture, then Cancel
    std::string backgroundPath;       // --background FILE
    std::string dataDir;              // --data-dir DIR (the resource folder)
    uint64_t windowId = 0;            // --window-id ID
    bool root = false;                // --root
    bool fps = false;                 // --fps
    int64_t delayMicros = kFrameIntervalMicros;  // --delay N: microseconds between frames (1/35 s)
    std::string downloadName;         // --download NAME
    // Hidden options for measuring and checking the drawing.
    double fastForward = 0.0;         // --fast-forward S: the scene steps S seconds before its first frame
    int shot = -1;                    // --shot N: camera shot 0-5 held from the first frame
    double messageAlpha = -1.0;       // --message-alpha A: the message held at opacity A
    bool referenceDraw = false;       // --reference-draw: every layer drawn in full, the plain way
    bool fullSizeSky = false;         // --full-size-sky: the sky's pictures at their own size in any view
    bool fullColourSky = false;       // --full-colour-sky: the sky's pictures at 8 bits a channel, not packed
    bool frameReport = false;         // --frame-report: frames and CPU time on stderr every second
    // --asset-sharing none|decoded|all: what the views of one run share of
    // their car types, textures and sky (benchmarks show the difference)
    AssetSharing assetSharing = AssetSharing::All;
    SettingOverrides overrides;       // the stored settings given for this run (--cars, --web-host, ...)
};

enum class ParseOutcome {
    Run,    // run with the options
    Exit,   // message holds the text of --help, --version (or a build generator) for stdout; exit 0
    Error,  // message holds a one-line error, without the program's name; exit 2
};

// Without a mode option but with XSCREENSAVER_WINDOW set (xsecurelock starts
// its saver so), the mode is XWindow as with --root.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, Options* options, std::string* message);
std::string HelpText();
// The man page (roff) and the xscreensaver hack description (XML) that the
// build writes with the hidden options --print-man and --print-xml.
std::string ManPage();
std::string XscreensaverConfig();
