// Tarvo's command line: one table of options, read by the parser, the --help
// text, the man page and the xscreensaver hack description alike. Input is
// argv; output is an Options record, or a one-line error.
#include "host/CommandLine.h"

#include "host/Roff.h"
#include "host/SettingTable.h"
#include "platform/Paths.h"
#include "platform/PictureWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Shared by the apply functions during one parse. The message has two uses: Fail puts a one-line
// error in it, PrintAndExit the whole text to print, and exitNow tells the two apart, since both
// end the parse.
struct ParseState {
    Options* options = nullptr;
    std::string* message = nullptr;
    // Null until SetMode succeeds once. ParseCommandLine also reads it at the end, to tell a mode
    // that was asked for from the default one.
    const char* modeOption = nullptr;  // the option that chose the mode, for conflicts
    bool exitNow = false;              // --help, --version or a generator: message holds the text
};

using ApplyFn = bool (*)(ParseState* state, const char* name, const char* value);

// How the xscreensaver settings dialog shows an option; None keeps it out of
// the hack description. The dialog passes nothing for a number at its default
// or a box left clear, so those two serve only options that are not stored:
// there "nothing" means the program's default, which is what the dialog shows.
// A stored setting is a Select, whose first choice, "as in Tarvo's settings",
// passes nothing and every other choice passes its value outright.
enum class Widget { None, Slider, SliderInverted, BoolSet, File, Select };

// One row of the table. The parser uses name, value and apply; the help and the man page use help,
// section and hidden; the xscreensaver description uses the fields from widget on. A new row
// therefore needs no change in the parser or the generators.
struct OptionSpec {
    const char* name;   // without dashes
    // It also decides how the parser reads the option: with a placeholder it must get a value,
    // with nullptr an "=..." after it is refused. TakesPath looks at how the placeholder begins.
    const char* value;  // placeholder shown in the help, nullptr for a switch
    std::string help;
    // One of the section constants below, not an equal string written out: sections are compared
    // by pointer.
    const char* section;
    // Gets a value that is not null: "" for a switch, otherwise the text given, which can be empty
    // as in "--size=". Returns false after leaving an error in the message.
    ApplyFn apply;
    bool hidden;        // generator modes for the build and measuring aids, not for users
    Widget widget;
    const char* label;  // what the settings dialog calls it
    // The range of the dialog's slider, with its default below. The parser does not look at these;
    // an apply function has its own limits, so --delay accepts up to 10000000 although its slider
    // ends at 100000.
    long low;
    long high;
    long def;
    const char* lowLabel;
    const char* highLabel;
    const DialogChoice* choices;  // Select only, ends with a null label
};

// The options whose value is a file or a folder: their placeholders say so.
bool TakesPath(const OptionSpec& spec)
{
    // A switch has no placeholder, and building a std::string from a null pointer is undefined.
    if (spec.value == nullptr) return false;
    const std::string placeholder = spec.value;
    // rfind with position 0 can match only at the start, so this is a prefix test: "FILE.json" and
    // "FILE.png" count as paths too, while "NAME" and "WxH" do not.
    return placeholder.rfind("FILE", 0) == 0 || placeholder.rfind("DIR", 0) == 0;
}

// Returns false in every case, so that an apply function can leave the error and its own result in
// one return statement. The name comes without dashes; they are added here.
bool Fail(ParseState* state, const char* name, const std::string& why)
{
    *state->message = std::string("--") + name + ": " + why;
    return false;
}

// Accepts text only if all of it is one decimal number within low and high, both included. On
// failure out is left as it was, so callers can try another reading or report the error.
bool ParseWhole(const char* text, long long low, long long high, long long* out)
{
    // strtoll on empty text stops at once with end on the closing null, which the test below would
    // take for a complete 0.
    if (text == nullptr || *text == '\0') return false;
    // strtoll sets errno to ERANGE on overflow but does not clear it on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // A rest after the digits is refused: for "12a" end points at the 'a'.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// ParseWhole with an error that names the range. The limits in the message are the ones checked,
// so the two cannot drift apart.
bool WholeIn(ParseState* state, const char* name, const char* value, long long low, long long high,
             long long* out)
{
    if (ParseWhole(value, low, high, out)) return true;
    return Fail(state, name,
                "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", got \"" + value + "\"");
}

// For values that are only stored here: "--stats=" or an empty argument is refused while parsing,
// with the option's name in the message.
bool NonEmpty(ParseState* state, const char* name, const char* value)
{
    if (*value != '\0') return true;
    return Fail(state, name, "needs a non-empty value");
}

// Each option that chooses a mode goes through here, whatever their order. The first one is
// accepted; a later one passes only if it asks for the same mode. So --render after --showroom
// fails with "--render: cannot be combined with --showroom", while giving --window twice is fine.
bool SetMode(ParseState* state, const char* name, RunMode mode)
{
    // --root and --window-id both draw into a given window and come together
    // from xscreensaver's preview; any other pair of modes is a mistake
    if (state->modeOption != nullptr && state->options->mode != mode)
        return Fail(state, name, std::string("cannot be combined with --") + state->modeOption);
    state->options->mode = mode;
    // Keeps the pointer, not a copy. The name comes from the option table, which lives as long as
    // the program, and not from argv.
    state->modeOption = name;
    return true;
}

// Returns true because the option itself succeeded; it is exitNow that makes ParseCommandLine
// stop, before it looks at the arguments that follow.
bool PrintAndExit(ParseState* state, const std::string& text)
{
    *state->message = text;
    // Without this flag the parse would go on to ParseOutcome::Run with the text left in the
    // message.
    state->exitNow = true;
    return true;
}

// A picture to write: its name says the format, refused here before anything is drawn.
bool PictureOutput(ParseState* s, const char* n, const char* v, RunMode mode)
{
    // The checks run from the name to the mode, and the path is stored last, so a refused option
    // changes neither the mode nor the path.
    if (!NonEmpty(s, n, v)) return false;
    const std::string problem = PictureNameProblem(v);
    if (!problem.empty()) return Fail(s, n, problem);
    if (!SetMode(s, n, mode)) return false;
    s->options->outputPath = v;
    return true;
}

// Render and Showroom share outputPath. They cannot overwrite each other's, because SetMode
// refuses the two modes together.
bool ApplyRender(ParseState* s, const char* n, const char* v) { return PictureOutput(s, n, v, RunMode::Render); }
bool ApplyShowroom(ParseState* s, const char* n, const char* v) { return PictureOutput(s, n, v, RunMode::Showroom); }

// Splits at the first 'x', or at the first 'X' if there is no small one. "1280x720" gives the
// width text "1280" and the height text "720"; "1280x720x2" fails, since the height text "720x2"
// has a rest.
bool ApplySize(ParseState* s, const char* n, const char* v)
{
    const char* x = std::strchr(v, 'x');
    if (x == nullptr) x = std::strchr(v, 'X');
    long long w = 0, h = 0;
    // The width needs a copy that ends before the 'x', as ParseWhole refuses text with anything
    // after the digits. Without an 'x' it stays empty and the test below fails before using it.
    const std::string widthText = x != nullptr ? std::string(v, x) : std::string();
    if (x == nullptr || !ParseWhole(widthText.c_str(), 1, 16384, &w) || !ParseWhole(x + 1, 1, 16384, &h))
        return Fail(s, n, std::string("expected WIDTHxHEIGHT, each from 1 to 16384, got \"") + v + "\"");
    // Both numbers were parsed into locals first, so a bad height does not leave a new width
    // behind. The limit of 16384 makes the casts to int lossless.
    s->options->width = static_cast<int>(w);
    s->options->height = static_cast<int>(h);
    // Lets later code tell a size that was asked for from the default, even when both are the same
    // numbers.
    s->options->sizeGiven = true;
    return true;
}

// The one option here that takes a fraction: "0.5" is accepted, 0 is not. The whole text must be
// the number, as in ParseWhole.
bool ApplySeconds(ParseState* s, const char* n, const char* v)
{
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(v, &end);
    // The empty text is tested by itself because strtod would leave end on the closing null, as
    // after a good number. strtod also reads "inf" and "nan", which isfinite turns away.
    if (*v == '\0' || errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 ||
        seconds > 86400.0)
        return Fail(s, n, std::string("expected a number of seconds above 0 and at most 86400, got \"") + v + "\"");
    s->options->seconds = seconds;
    return true;
}

bool ApplySeed(ParseState* s, const char* n, const char* v)
{
    long long seed = 0;
    // The upper limit is the largest 32-bit unsigned value, so the cast below loses nothing.
    // Parsing into a long long lets one more, 4294967296, be refused instead of wrapping to 0.
    if (!WholeIn(s, n, v, 0, 4294967295LL, &seed)) return false;
    s->options->seed = static_cast<uint32_t>(seed);
    return true;
}

// For this path, the snapshot's and the background's only emptiness is checked here; unlike
// PictureOutput, nothing looks at the format the name suggests.
bool ApplyStats(ParseState* s, const char* n, const char* v)
{
    if (!NonEmpty(s, n, v)) return false;
    s->options->statsPath = v;
    return true;
}

bool ApplySnapshot(ParseState* s, const char* n, const char* v)
{
    if (!NonEmpty(s, n, v)) return false;
    s->options->snapshotPath = v;
    return true;
}

bool ApplyBackground(ParseState* s, const char* n, const char* v)
{
    if (!NonEmpty(s, n, v)) return false;
    s->options->backgroundPath = v;
    return true;
}

bool ApplyListCars(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::ListCars); }
bool ApplyDownloads(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::Downloads); }

bool ApplyDownload(ParseState* s, const char* n, const char* v)
{
    // The mode is set only once the name is known to be non-empty; on either failure the message
    // is already filled.
    if (!NonEmpty(s, n, v) || !SetMode(s, n, RunMode::Download)) return false;
    s->options->downloadName = v;
    return true;
}

bool ApplyConfigure(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::Configure); }
bool ApplyFullscreen(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::Fullscreen); }
// Window is the default mode, yet the option has an effect: it sets modeOption, so a set
// XSCREENSAVER_WINDOW no longer switches to drawing into that window, and a second mode is
// reported as a conflict.
bool ApplyWindow(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::Window); }
bool ApplyWallpaper(ParseState* s, const char* n, const char*) { return SetMode(s, n, RunMode::Wallpaper); }

// Uses the same mode as --window-id and marks the request in root. With both options given, root
// and windowId are both set; this parser does not choose between them.
bool ApplyRoot(ParseState* s, const char* n, const char*)
{
    if (!SetMode(s, n, RunMode::XWindow)) return false;
    s->options->root = true;
    return true;
}

// Reads "0x1a00007" and "27262983" as the same window. The value is checked before the mode, so a
// malformed id is reported ahead of a mode conflict.
bool ApplyWindowId(ParseState* s, const char* n, const char* v)
{
    // X ids come in hex with 0x (as xscreensaver writes them) or in decimal
    const bool hex = v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    // The prefix is skipped and the base given outright. With base 0 strtoull would take a decimal
    // id with a leading zero for octal.
    const char* digits = hex ? v + 2 : v;
    errno = 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(digits, &end, hex ? 16 : 10);
    // strtoull accepts a sign and wraps a negative number into a large positive one, hence the
    // test of the first character. The test for empty digits catches "0x" with nothing after it; 0
    // names no window, and X ids fit in 32 bits.
    if (*digits == '\0' || *digits == '-' || *digits == '+' || errno != 0 || *end != '\0' || id == 0 ||
        id > 0xFFFFFFFFULL)
        return Fail(s, n, std::string("expected an X window id such as 0x1a00007, got \"") + v + "\"");
    if (!SetMode(s, n, RunMode::XWindow)) return false;
    s->options->windowId = id;
    return true;
}

bool ApplyDataDir(ParseState* s, const char* n, const char* v)
{
    if (!NonEmpty(s, n, v)) return false;
    s->options->dataDir = v;
    return true;
}

bool ApplyFps(ParseState* s, const char*, const char*)
{
    s->options->fps = true;
    return true;
}

// Shares one field with --fps, so the later of the two on the command line wins.
bool ApplyNoFps(ParseState* s, const char*, const char*)
{
    s->options->fps = false;
    return true;
}

bool ApplyDelay(ParseState* s, const char* n, const char* v)
{
    // 0 is allowed, and the top is ten seconds, as the value is in microseconds.
    long long micros = 0;
    if (!WholeIn(s, n, v, 0, 10000000, &micros)) return false;
    s->options->delayMicros = micros;
    return true;
}

bool ApplyFastForward(ParseState* s, const char* n, const char* v)
{
    long long seconds = 0;
    if (!WholeIn(s, n, v, 0, 86400, &seconds)) return false;
    // Whole seconds only, unlike --seconds; the field is a double, so the number is converted
    // here.
    s->options->fastForward = static_cast<double>(seconds);
    return true;
}

bool ApplyShot(ParseState* s, const char* n, const char* v)
{
    long long shot = 0;
    if (!WholeIn(s, n, v, 0, 5, &shot)) return false;
    s->options->shot = static_cast<int>(shot);
    return true;
}

bool ApplyMessageAlpha(ParseState* s, const char* n, const char* v)
{
    long long percent = 0;
    if (!WholeIn(s, n, v, 0, 100, &percent)) return false;
    // Given in percent, kept as a fraction: 35 becomes 0.35. Converting before dividing avoids a
    // whole-number division, which would give 0 for everything below 100.
    s->options->messageAlpha = static_cast<double>(percent) / 100.0;
    return true;
}

bool ApplyReferenceDraw(ParseState* s, const char*, const char*)
{
    s->options->referenceDraw = true;
    return true;
}

bool ApplyFullSizeSky(ParseState* s, const char*, const char*)
{
    s->options->fullSizeSky = true;
    return true;
}

bool ApplyFullColourSky(ParseState* s, const char*, const char*)
{
    s->options->fullColourSky = true;
    return true;
}

// The position in the list becomes the enum's value, "decoded" being 1. The names must therefore
// stay in the order of AssetSharing's values, and a new name needs the loop's limit raised too.
// Only an exact match counts, in lower case.
bool ApplyAssetSharing(ParseState* s, const char* n, const char* v)
{
    static const char* const kNames[] = {"none", "decoded", "all"};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(v, kNames[i]) == 0) {
            s->options->assetSharing = static_cast<AssetSharing>(i);
            return true;
        }
    }
    return Fail(s, n, std::string("expected none, decoded or all, got \"") + v + "\"");
}

bool ApplyFrameReport(ParseState* s, const char*, const char*)
{
    s->options->frameReport = true;
    return true;
}

bool ApplyHelp(ParseState* s, const char*, const char*) { return PrintAndExit(s, HelpText()); }
bool ApplyVersion(ParseState* s, const char*, const char*)
{
    return PrintAndExit(s, std::string("tarvo ") + TARVO_VERSION + "\n");
}
bool ApplyPrintMan(ParseState* s, const char*, const char*) { return PrintAndExit(s, ManPage()); }
bool ApplyPrintXml(ParseState* s, const char*, const char*) { return PrintAndExit(s, XscreensaverConfig()); }

// An address the download code fetches from.
bool WebAddress(const std::string& url)
{
    for (const char* scheme : {"https://", "http://", "file://"})
        if (url.size() > std::strlen(scheme) && url.compare(0, std::strlen(scheme), scheme) == 0) return true;
    return false;
}

// Every option of a stored setting: its value, checked as the settings
// reader and the window check it, overrides the stored one for this run.
bool ApplySetting(ParseState* s, const char* n, const char* v)
{
    bool on = true;
    // AddSettingOptions gives all its options this one function, so the setting is found again by
    // the option's name. The result is used without a test for null: the function must be given to
    // options of the setting table only.
    const SettingDescriptor& setting = *FindSettingByOption(n, &on);
    const int index = static_cast<int>(setting.id);
    // Values go into the overrides, in one array for each kind, at the setting's id. Nothing is
    // written to the stored settings here.
    SettingOverrides& o = s->options->overrides;
    switch (setting.kind) {
    // A switch takes no value: which of its two options was given decides, and the lookup above
    // reports that through on.
    case SettingKind::Switch: o.switches[index] = on; return true;
    case SettingKind::Number: {
        long long value = 0;
        // A number that has names accepts either form, the name first and then a plain number in
        // the setting's range. Its error lists the names, while WholeIn gives the range for
        // numbers without names.
        if (setting.names != nullptr) {
            if (!NumberFromName(setting, v, &value) && !ParseWhole(v, setting.low, setting.high, &value))
                return Fail(s, n, "expected " + NamesText(setting) + ", got \"" + v + "\"");
        } else if (!WholeIn(s, n, v, setting.low, setting.high, &value)) {
            return false;
        }
        o.numbers[index] = value;
        return true;
    }
    case SettingKind::Text:
        // Tested before emptiness, so an empty web host gets the message that lists the accepted
        // schemes.
        if (setting.id == Setting::WebHost && !WebAddress(v))
            return Fail(s, n, std::string("expected an https://, http:// or file:// address, got \"") + v + "\"");
        if (!NonEmpty(s, n, v)) return false;
        o.texts[index] = v;
        return true;
    }
    return false;
}

// xscreensaver's standard options, which Tarvo has no use for
bool ApplyIgnored(ParseState*, const char*, const char*) { return true; }

// These constants serve as headings and as the sections' identities. Sections, HelpText and
// ManPage compare the pointers, so every row must use the constant itself.
const char* const kModes = "Modes (the default is a window of Tarvo's own)";
const char* const kSaver = "Screen saver";
// Used by AddSettingOptions only; no row of kOptions carries it. The place of this section in the
// help follows from where AllOptions inserts the settings.
const char* const kSettings = "Settings for this run (override the settings file, not saved)";
const char* const kHeadless = "Headless runs";
const char* const kGeneral = "General";
const char* const kCompat = "Accepted from xscreensaver and ignored";

// name, value, help, section, apply, hidden, widget, label, low, high, default, low label, high label, choices
// Every option that is not a stored setting's (those come from the setting table).
const OptionSpec kOptions[] = {
    {"fullscreen", nullptr, "full screen on every monitor; a key, click or move ends it", kModes,
     ApplyFullscreen, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"wallpaper", nullptr, "draw the desktop's background on every monitor until ended by a signal", kModes,
     ApplyWallpaper, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"configure", nullptr, "open the settings window", kModes, ApplyConfigure, false, Widget::None, nullptr, 0,
     0, 0, nullptr, nullptr, nullptr},
    {"list-cars", nullptr, "list the installed car types and exit", kModes, ApplyListCars, false, Widget::None,
     nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"downloads", nullptr, "list the car types the web host offers that are not installed, and exit", kModes,
     ApplyDownloads, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"download", "NAME", "install the car type NAME from the web host's catalogue, and exit", kModes,
     ApplyDownload, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"render", "FILE", "draw a headless run, write its last frame (PNG, or JPEG for .jpg)", kModes,
     ApplyRender, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"showroom", "FILE", "write a picture of every installed car type (PNG or JPEG)", kModes, ApplyShowroom,
     false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"root", nullptr, "draw into $XSCREENSAVER_WINDOW, or the root window without it", kSaver, ApplyRoot, false,
     Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"window-id", "ID", "draw into the X window ID (0x... or decimal)", kSaver, ApplyWindowId, false,
     Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"delay", "N",
     "microseconds between frames (default " + std::to_string(kFrameIntervalMicros) + ", " +
         std::to_string(kFramesPerSecond) + " a second)",
     kSaver, ApplyDelay, false, Widget::SliderInverted, "Frame rate", 0, 100000, kFrameIntervalMicros, "Low", "High",
     nullptr},
    {"fps", nullptr, "show the frame rate", kSaver, ApplyFps, false, Widget::BoolSet, "Show frame rate", 0, 0, 0,
     nullptr, nullptr, nullptr},
    {"no-fps", nullptr, "do not show the frame rate", kSaver, ApplyNoFps, false, Widget::None, nullptr, 0, 0, 0,
     nullptr, nullptr, nullptr},
    {"size", "WxH", "picture or window size (default 1280x720)", kHeadless, ApplySize, false, Widget::None,
     nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"seconds", "S", "length of a --render run (default 10)", kHeadless, ApplySeconds, false, Widget::None,
     nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"seed", "N", "random seed instead of the time", kHeadless, ApplySeed, false, Widget::None, nullptr, 0, 0, 0,
     nullptr, nullptr, nullptr},
    {"stats", "FILE.json", "write statistics of a --render run (or of the --configure preview)", kHeadless,
     ApplyStats, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"background", "FILE", "ground picture of a --render run", kHeadless, ApplyBackground, false, Widget::None,
     nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"data-dir", "DIR", "resource folder instead of share/tarvo beside bin/", kGeneral, ApplyDataDir, false,
     Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"help", nullptr, "print this help and exit", kGeneral, ApplyHelp, false, Widget::None, nullptr, 0, 0, 0,
     nullptr, nullptr, nullptr},
    {"version", nullptr, "print the version and exit", kGeneral, ApplyVersion, false, Widget::None, nullptr, 0,
     0, 0, nullptr, nullptr, nullptr},
    {"window", nullptr, "a window of Tarvo's own (the default)", kModes, ApplyWindow, false, Widget::None,
     nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"install", nullptr, "", kCompat, ApplyIgnored, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"noinstall", nullptr, "", kCompat, ApplyIgnored, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"visual", "VISUAL", "", kCompat, ApplyIgnored, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"sync", nullptr, "", kCompat, ApplyIgnored, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"mono", nullptr, "", kCompat, ApplyIgnored, false, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"print-man", nullptr, "", kGeneral, ApplyPrintMan, true, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"snapshot", "FILE.png", "", kGeneral, ApplySnapshot, true, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"print-xml", nullptr, "", kGeneral, ApplyPrintXml, true, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    // measuring and checking the drawing (bench/frame-cost.py, the picture tests)
    {"fast-forward", "S", "", kGeneral, ApplyFastForward, true, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr,
     nullptr},
    {"shot", "N", "", kGeneral, ApplyShot, true, Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    {"message-alpha", "PERCENT", "", kGeneral, ApplyMessageAlpha, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
    {"reference-draw", nullptr, "", kGeneral, ApplyReferenceDraw, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
    {"full-size-sky", nullptr, "", kGeneral, ApplyFullSizeSky, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
    {"full-colour-sky", nullptr, "", kGeneral, ApplyFullColourSky, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
    {"frame-report", nullptr, "", kGeneral, ApplyFrameReport, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
    {"asset-sharing", "MODE", "", kGeneral, ApplyAssetSharing, true, Widget::None, nullptr, 0, 0, 0, nullptr,
     nullptr, nullptr},
};

// The options of a stored setting, as the table describes it: a switch has
// two, the second off; the dialog shows the first.
void AddSettingOptions(const SettingDescriptor& setting, std::vector<OptionSpec>* out)
{
    // A setting without an option name cannot be given on the command line, and so does not appear
    // in the help or the dialog either.
    if (setting.option == nullptr) return;
    // Without a dialog label the setting stays out of the dialog. With one, choices make it a
    // Select, and anything else becomes a file field, so a labelled setting without choices should
    // hold a path.
    const Widget widget = setting.dialogLabel == nullptr ? Widget::None
                          : setting.choices != nullptr   ? Widget::Select
                                                         : Widget::File;
    // A null placeholder makes the parser treat the option as a switch, whatever the table holds
    // as value.
    const char* const value = setting.kind == SettingKind::Switch ? nullptr : setting.value;
    // The slider's numbers stay 0 since neither Select nor File reads them; ApplySetting takes the
    // real range from the descriptor.
    out->push_back({setting.option, value, OptionHelp(setting, true), kSettings, ApplySetting, false, widget,
                    setting.dialogLabel, 0, 0, 0, nullptr, nullptr, setting.choices});
    if (setting.offOption != nullptr)
        out->push_back({setting.offOption, nullptr, OptionHelp(setting, false), kSettings, ApplySetting, false,
                        Widget::None, nullptr, 0, 0, 0, nullptr, nullptr, nullptr});
}

// Every option: the modes and the screen saver's, then the stored settings'
// in the order of their table, then the rest.
const std::vector<OptionSpec>& AllOptions()
{
    // Built at the first call and not changed afterwards. That keeps the pointers FindOption
    // returns, and the names SetMode stores, valid for the rest of the run.
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> all;
        bool settingsAdded = false;
        for (const OptionSpec& spec : kOptions) {
            // The settings go in before the first row of the headless section. That row must exist
            // in kOptions, or no setting would get an option; the flag keeps them from being added
            // again at each later headless row.
            if (!settingsAdded && spec.section == kHeadless) {
                for (int i = 0; i < kSettingCount; ++i) AddSettingOptions(SettingDescriptors()[i], &all);
                settingsAdded = true;
            }
            all.push_back(spec);
        }
        return all;
    }();
    return options;
}

// Short names, as other programs take them: -h for --help.
struct Alias {
    const char* shortName;
    const char* name;
};
const Alias kAliases[] = {{"h", "help"}};

const char* ShortNameOf(const OptionSpec& spec)
{
    // Returns nullptr for an option without a short name, which Synopsis and ManPage test for.
    for (const Alias& alias : kAliases)
        if (std::strcmp(alias.name, spec.name) == 0) return alias.shortName;
    return nullptr;
}

// Takes the name without dashes and without "=value". It is passed by value because an alias is
// replaced by the long name before the search, so "h" finds the row of "help". Hidden options are
// found as well; nullptr means unknown.
const OptionSpec* FindOption(std::string name)
{
    for (const Alias& alias : kAliases)
        if (name == alias.shortName) name = alias.name;
    for (const OptionSpec& spec : AllOptions())
        if (name == spec.name) return &spec;
    return nullptr;
}

// Gives "-h, --help" for an option with a short name and "--render FILE" for one that takes a
// value.
std::string Synopsis(const OptionSpec& spec)
{
    const char* shortName = ShortNameOf(spec);
    std::string text = shortName != nullptr ? std::string("-") + shortName + ", --" : std::string("--");
    text += spec.name;
    if (spec.value != nullptr) text += std::string(" ") + spec.value;
    return text;
}

// The sections in table order, each once.
std::vector<const char*> Sections()
{
    std::vector<const char*> sections;
    for (const OptionSpec& spec : AllOptions()) {
        // Skipped before the section is noted, so a section with nothing but hidden options would
        // get no heading.
        if (spec.hidden) continue;
        bool known = false;
        for (const char* s : sections) known = known || s == spec.section;
        // A section's place is that of its first visible row. The row of --window stands after the
        // general ones, yet it is listed at the end of the modes, because those were met first.
        if (!known) sections.push_back(spec.section);
    }
    return sections;
}

// Placed after "Tarvo: " and before a full stop in the help, and after "tarvo \-" in the man page,
// so it starts with a small letter and has no stop of its own.
const char* const kSummary = "little cars drive over a picture of your desktop";
const char* const kDescription =
    "Up to five little cars drive by themselves over a picture of the screen as it was when the screen "
    "saver started, the desktop picture, or a picture from a folder. They skid, leave fading marks, bump "
    "into each other and swerve, while a camera cuts between an overview, orbits, an on-board camera and "
    "drive-bys. Car types are data files: put more .car files into ~/.local/share/tarvo/cars/.";

// Escapes text for both element content and attributes in double quotes; an apostrophe may stay as
// it is there. The source is read once and the entities go to a separate string, so their own
// ampersands are not escaped again.
std::string XmlText(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '&') out += "&amp;";
        else if (*p == '<') out += "&lt;";
        else if (*p == '>') out += "&gt;";
        else if (*p == '"') out += "&quot;";
        else out += *p;
    }
    return out;
}

// An id for the settings dialog: the option's name without dashes.
std::string XmlId(const OptionSpec& spec)
{
    std::string id;
    // "data-dir" becomes "datadir". Two options whose names differ only in dashes would get the
    // same id.
    for (const char* p = spec.name; *p != '\0'; ++p)
        if (*p != '-') id += *p;
    // a folder's id must not meet the ids of the choices
    return spec.widget == Widget::File ? id + "path" : id;
}

// Text wrapped at 72 columns, as the other hacks' descriptions are.
std::string Wrapped(const std::string& text)
{
    std::string out;
    size_t lineStart = 0;
    size_t i = 0;
    // Each character of the text gives exactly one in out, as a break replaces a space. So
    // positions in text also measure the line in out, and lineStart can be an index into text.
    while (i < text.size()) {
        const size_t end = text.find(' ', i);
        const size_t wordEnd = end == std::string::npos ? text.size() : end;
        // The length counts the word but not the space after it, so a line of exactly 72 fits. The
        // second test keeps a word longer than 72 from breaking before itself: it stands alone on
        // its line.
        if (wordEnd - lineStart > 72 && i > lineStart) {
            // The last character is the space written after the previous word, since i is past
            // lineStart here.
            out.back() = '\n';
            lineStart = i;
        }
        out.append(text, i, wordEnd - i);
        if (wordEnd < text.size()) out += ' ';
        i = wordEnd + 1;
    }
    return out;
}

std::string XmlWidget(const OptionSpec& spec)
{
    // Must come before the label is escaped: options without a widget have a null label, which
    // XmlText would read through.
    if (spec.widget == Widget::None) return std::string();
    const std::string id = XmlId(spec);
    const std::string label = XmlText(spec.label);
    const std::string arg = std::string("--") + spec.name;
    switch (spec.widget) {
    case Widget::None: break;
    case Widget::Slider:
    case Widget::SliderInverted:
        // The dialog puts the slider's value in place of the percent sign, so the option reaches
        // the parser as name and number.
        return "  <number id=\"" + id + "\" type=\"slider\" arg=\"" + arg + " %\"\n          _label=\"" + label +
               "\" _low-label=\"" + XmlText(spec.lowLabel) + "\" _high-label=\"" + XmlText(spec.highLabel) +
               "\"\n          low=\"" + std::to_string(spec.low) + "\" high=\"" + std::to_string(spec.high) +
               "\" default=\"" + std::to_string(spec.def) + "\"" +
               (spec.widget == Widget::SliderInverted ? "\n          convert=\"invert\"" : "") + "/>\n\n";
    // Has only an arg-set: a clear box passes nothing, and the program's default holds.
    case Widget::BoolSet:
        return "  <boolean id=\"" + id + "\" _label=\"" + label + "\" arg-set=\"" + arg + "\"/>\n";
    case Widget::File:
        return "  <file id=\"" + id + "\" _label=\"" + label + "\" arg=\"" + arg + " %\"/>\n\n";
    case Widget::Select: {
        // the first choice passes nothing, so the saver reads the settings file
        std::string out = "  <select id=\"" + id + "\">\n    <option id=\"" + id + "stored\" _label=\"" + label +
                          ": as in Tarvo's settings\"/>\n";
        // Choices are numbered from 1 after the option's id, the stored one having the word
        // "stored" instead. The list ends at the null label, not at a count.
        int n = 0;
        for (const DialogChoice* c = spec.choices; c->label != nullptr; ++c)
            out += "    <option id=\"" + id + std::to_string(++n) + "\" _label=\"" + XmlText(c->label) +
                   "\" arg-set=\"" + XmlText(c->arg) + "\"/>\n";
        return out + "  </select>\n\n";
    }
    }
    return std::string();
}

}  // namespace

// Resets options and message, then applies the arguments from left to right. On Error the message
// holds one line about the first mistake, and options may be partly filled; on Exit it holds the
// text to print; on Run it is empty. The order matters for repeated options, where the later value
// replaces the earlier one.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, Options* options, std::string* message)
{
    *options = Options{};
    message->clear();
    ParseState state;
    state.options = options;
    state.message = message;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // one dash or two, as xscreensaver's hacks take them
        const char* body = arg[0] == '-' ? (arg[1] == '-' ? arg + 2 : arg + 1) : nullptr;
        // Catches a word without a dash, an empty argument, and "-" or "--" alone. There are no
        // positional arguments.
        if (body == nullptr || *body == '\0') {
            *message = std::string("unexpected argument \"") + arg + "\"";
            return ParseOutcome::Error;
        }
        // Splits at the first '=', so a value may contain more of them. "-size=800x600" gives the
        // name "size" and the value "800x600".
        const char* equals = std::strchr(body, '=');
        const std::string name = equals != nullptr ? std::string(body, equals) : std::string(body);
        const OptionSpec* spec = FindOption(name);
        if (spec == nullptr) {
            *message = std::string("unknown option \"") + arg + "\"";
            return ParseOutcome::Error;
        }
        const char* value = "";
        if (spec->value != nullptr) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like and moves i past it. For "--seed
                // -5" the value is "-5", so the error is about the range and not about a missing
                // value.
                value = argv[++i];
            } else {
                Fail(&state, spec->name, std::string("needs a value ") + spec->value);
                return ParseOutcome::Error;
            }
        } else if (equals != nullptr) {
            Fail(&state, spec->name, "takes no value");
            return ParseOutcome::Error;
        }
        // a path reaches Tarvo as typed when no shell ran in between:
        // xscreensaver starts its hacks without one and writes ~/Pictures
        std::string expanded;
        if (TakesPath(*spec)) {
            // value then points into expanded, which is declared outside the block so that it
            // lives until the apply function has returned.
            expanded = ExpandHome(value);
            value = expanded.c_str();
        }
        if (!spec->apply(&state, spec->name, value)) return ParseOutcome::Error;
        // Text options end the parse at once: "--help --nonsense" prints the help, while
        // "--nonsense --help" is an error.
        if (state.exitNow) return ParseOutcome::Exit;
    }

    // xsecurelock (and anything else that only sets the variable) starts a
    // saver without options: draw into the window it names
    if (state.modeOption == nullptr && std::getenv("XSCREENSAVER_WINDOW") != nullptr) {
        // The same two fields that ApplyRoot sets. It applies only if no option chose a mode, so
        // "--cars 3" alone still draws into the named window while --render is left alone. The
        // variable only has to exist; its value is not read here.
        options->mode = RunMode::XWindow;
        options->root = true;
    }
    return ParseOutcome::Run;
}

std::string HelpText()
{
    std::string text = std::string("Usage: tarvo [OPTION]...\nTarvo: ") + kSummary +
                       ".\nEvery option takes one dash or two (-root or --root); a value follows after a "
                       "space or '='.\n";
    // Hidden options are left out, as Sections and the loop below both skip them.
    for (const char* section : Sections()) {
        text += std::string("\n") + section + ":\n";
        // These options have no help text, so they go on one line with only their names.
        if (section == kCompat) {
            std::string names;
            for (const OptionSpec& spec : AllOptions())
                if (spec.section == section) names += "  " + Synopsis(spec);
            text += names + "\n";
            continue;
        }
        for (const OptionSpec& spec : AllOptions()) {
            if (spec.hidden || spec.section != section) continue;
            std::string line = "  " + Synopsis(spec);
            // The help texts start in column 29: "  --delay N" has 11 characters and gets 17
            // spaces. An option of 28 or more gets two spaces, so its text starts further right
            // but is not glued to it.
            line += line.size() < 28 ? std::string(28 - line.size(), ' ') : std::string("  ");
            text += line + spec.help + "\n";
        }
    }
    text += "\nSettings are kept in $XDG_CONFIG_HOME/tarvo/qmTarvoSS.toml (~/.config/tarvo/qmTarvoSS.toml);\n"
            "tarvo --configure changes them.\n";
    return text;
}

// Writes roff source. Macros such as .SH and .TP count only at the start of a line, so every piece
// added must end with a newline. Fixed markup is written directly, while text goes through Roff;
// passing markup through it as well would risk having it escaped.
std::string ManPage()
{
    std::string page = std::string(".TH TARVO 1 \"") + TARVO_DATE + "\" \"tarvo " + TARVO_VERSION +
                       "\" \"User Commands\"\n";
    page += ".SH NAME\ntarvo \\- " + Roff(kSummary) + "\n";
    page += ".SH SYNOPSIS\n.B tarvo\n[\\fIOPTION\\fR]...\n";
    page += ".SH DESCRIPTION\n" + Roff(kDescription) + "\n.PP\n" +
            Roff("Every option takes one dash or two (-root or --root); a value follows after a space or '='. "
                 "Options that name a setting override the settings file for one run and are not saved.") +
            "\n";
    page += ".SH OPTIONS\n";
    for (const char* section : Sections()) {
        page += ".SS \"" + Roff(section) + "\"\n";
        for (const OptionSpec& spec : AllOptions()) {
            if (spec.hidden || spec.section != section) continue;
            page += ".TP\n";
            if (const char* shortName = ShortNameOf(spec)) page += "\\fB\\-" + Roff(shortName) + "\\fR, ";
            page += "\\fB\\-\\-" + Roff(spec.name) + "\\fR";
            if (spec.value != nullptr) page += std::string(" \\fI") + Roff(spec.value) + "\\fR";
            // The fallback is for the options accepted from xscreensaver, whose help is empty in
            // the table. Unlike the help text, the man page gives each of them an entry.
            page += "\n" + Roff(!spec.help.empty() ? spec.help : std::string("accepted for xscreensaver and ignored")) + "\n";
        }
    }
    page += ".SH \"SCREEN SAVER\"\n" +
            Roff("Under xscreensaver add the line \"GL: tarvo --root\" to the programs list in ~/.xscreensaver. "
                 "Under xsecurelock set XSECURELOCK_SAVER to the path of tarvo. On SIGTERM or SIGINT Tarvo cleans up "
                 "and then ends by that signal.") +
            "\n";
    // each example as a user types it, with what it does below
    const RoffExample examples[] = {
        {"GL: tarvo --root --cars 3 \\n\\",
         "a line of the programs list in ~/.xscreensaver: Tarvo as one of xscreensaver's hacks, with three cars"},
        {"swayidle -w timeout 600 'tarvo --fullscreen'",
         "on Sway and other wlroots desktops: Tarvo full screen after ten idle minutes; a key, a click or moving "
         "the pointer ends it"},
        {"tarvo --render overview.png --size 1920x1080 --seconds 20 --seed 5",
         "no display needed: twenty seconds drawn headless, the last frame written as a picture"},
        {"tarvo-pack import kart.glb kart.car --name Kart",
         "a car type made from a glTF model; copied into ~/.local/share/tarvo/cars/ it drives with the others"},
        {"tarvo --configure", "the settings window, with a live preview"},
    };
    // The count comes from the array itself, so an example can be added or removed without
    // changing this line.
    page += RoffExamples(examples, static_cast<int>(sizeof examples / sizeof examples[0]));
    page += ".SH ENVIRONMENT\n.TP\n.B XSCREENSAVER_WINDOW\n" +
            Roff("the window to draw into; without options Tarvo then runs as with --root.") + "\n";
    page += ".SH FILES\n.TP\n.I ~/.config/tarvo/qmTarvoSS.toml\n" + Roff("the settings (under $XDG_CONFIG_HOME).") +
            "\n.TP\n.I ~/.local/share/tarvo/cars/\n" + Roff("your own car types (under $XDG_DATA_HOME).") + "\n";
    page += ".SH \"EXIT STATUS\"\n0 on success, 2 for a bad command line, 1 for other failures. "
            "Asked to end by SIGTERM or SIGINT, Tarvo cleans up and then ends by that signal.\n";
    page += ".SH \"SEE ALSO\"\n.BR tarvo\\-pack (1),\n.BR xscreensaver (1),\n.BR xscreensaver\\-settings (1)\n";
    return page;
}

// Builds the description from which the xscreensaver dialog makes its controls. The command
// element holds --root, which is passed whatever the user chooses; each control adds its own
// argument after it.
std::string XscreensaverConfig()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                      "<screensaver name=\"tarvo\" _label=\"Tarvo\" gl=\"yes\">\n\n"
                      "  <command arg=\"--root\"/>\n\n";
    // sliders, choices and the folder first; the check boxes side by side
    // below them, as in the other hacks' dialogs
    for (const OptionSpec& spec : AllOptions())
        if (spec.widget != Widget::BoolSet) xml += XmlWidget(spec);
    xml += "  <hgroup>\n";
    // A second pass over the same options, this time for check boxes only. The two spaces indent
    // the single line XmlWidget returns for one, inside the group.
    for (const OptionSpec& spec : AllOptions())
        if (spec.widget == Widget::BoolSet) xml += "  " + XmlWidget(spec);
    xml += "  </hgroup>\n\n";
    // The description is escaped first and wrapped after, so the width counts the escaped text.
    // The second paragraph is not escaped, so it must stay free of ampersands and angle brackets;
    // its double quotes are allowed in element content.
    xml += std::string("  <_description>\n") + Wrapped(XmlText(kDescription)) + "\n\n" +
           Wrapped("A choice \"as in Tarvo's settings\" runs the screen saver with what tarvo --configure "
                   "stored; any other choice holds for the screen saver only. The picture folder is used when "
                   "the ground is a random picture from the picture folder; left empty, it is the stored one.") +
           "\n  </_description>\n</screensaver>\n";
    return xml;
}
