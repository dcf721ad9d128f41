// The one table of stored settings and its lookups.
#include "host/SettingTable.h"

#include <cstring>

namespace {

// Holds one constant row per stored setting and answers lookups and wording from it. A row is
// found by its enumerator, its stored key or its command-line option; the other functions take
// that row and check a number, turn a named value into its number, or build the text for messages
// and help. The value names sit in one string split by '|', which NthName takes apart for
// NumberFromName, NamesText and OptionHelp. Rows and choice lists are static, so the pointers and
// references handed out stay valid and are never freed.
const DialogChoice kCarsChoices[] = {
    {"--cars 0", "No cars"}, {"--cars 1", "1 car"}, {"--cars 2", "2 cars"}, {"--cars 3", "3 cars"},
    {"--cars 4", "4 cars"},  {"--cars 5", "5 cars"}, {nullptr, nullptr},
};
// Like the other choice lists here, this one ends with a null pair, because a row points to its
// list without a count. The arguments repeat the option spellings of the rows below, so renaming
// an option means changing both places.
const DialogChoice kCarSizeChoices[] = {
    {"--car-size 25", "Small cars (25%)"},  {"--car-size 50", "Normal cars (50%)"},
    {"--car-size 100", "Large cars (100%)"}, {"--car-size 200", "Huge cars (200%)"},
    {nullptr, nullptr},
};
// The largest choice equals the row's high of 100000; a larger one would need that limit raised
// too.
const DialogChoice kSkidsChoices[] = {
    {"--skids 0", "No skid marks"},         {"--skids 250", "250 skid marks"},
    {"--skids 1000", "1000 skid marks"},    {"--skids 10000", "10000 skid marks"},
    {"--skids 100000", "100000 skid marks"}, {nullptr, nullptr},
};
// These arguments use the value names of the BGType row, whose position gives the number: desktop
// is the second name and stands for 1.
const DialogChoice kGroundChoices[] = {
    {"--ground capture", "Ground: the screen as it was"},
    {"--ground desktop", "Ground: the desktop picture"},
    {"--ground folder", "Ground: a random picture from the picture folder"},
    {nullptr, nullptr},
};
const DialogChoice kDetailChoices[] = {
    {"--detail 0", "Ground detail: low (512 pixels)"},
    {"--detail 1", "Ground detail: normal (1024 pixels)"},
    {"--detail 2", "Ground detail: high (largest texture)"},
    {nullptr, nullptr},
};
const DialogChoice kTileChoices[] = {
    {"--tile", "Tile the ground picture"},
    {"--no-tile", "Stretch one ground picture over the ground"},
    {nullptr, nullptr},
};
const DialogChoice kSkyChoices[] = {{"--sky", "Show the sky"}, {"--no-sky", "No sky"}, {nullptr, nullptr}};
const DialogChoice kMessageChoices[] = {
    {"--messages", "Show the messages"}, {"--no-messages", "The cars alone"}, {nullptr, nullptr}};
// The off option comes first here because this switch is off by default; in each switch's list the
// default choice leads.
const DialogChoice kMonitorChoices[] = {
    {"--all-monitors", "Cars on every monitor"},
    {"--main-monitor-only", "Cars on the main monitor only"},
    {nullptr, nullptr},
};

// In the order of Setting. Columns: id, key, kind, low, high, default, text
// default, reset; option, value, names, help, off option, off help; window
// label, tooltip; dialog label, dialog choices.
const SettingDescriptor kSettings[] = {
    {Setting::NumCars, "NumCars", SettingKind::Number, 0, 5, 5, nullptr, true,
     "cars", "N", nullptr, "number of cars", nullptr, nullptr,
     "Number of cars", "How many cars drive at once (none to five)",
     "Cars", kCarsChoices},
    {Setting::CarSize, "CarSize", SettingKind::Number, 10, 400, 50, nullptr, true,
     "car-size", "PERCENT", nullptr, "car size in percent", nullptr, nullptr,
     "Car size", "How large the cars are, in percent of their own size: 50 is the usual size",
     "Car size", kCarSizeChoices},
    // a large ring's settled marks are drawn once into the ground's mark
    // layer, so a frame costs little more than the marks still changing
    {Setting::NumSkids, "NumSkids", SettingKind::Number, 0, 100000, 1000, nullptr, true,
     "skids", "N", nullptr, "number of skid marks", nullptr, nullptr,
     "Skid marks",
     "Skid marks are the dark tyre tracks a car leaves when it slides. This is how many stay on the ground before "
     "the oldest fade away; 0 leaves none",
     "Skid marks", kSkidsChoices},
    {Setting::BGType, "BGType", SettingKind::Number, 0, 2, 0, nullptr, true,
     "ground", "SOURCE", "capture|desktop|folder", "ground picture: capture (the screen), desktop or folder",
     nullptr, nullptr,
     "Ground picture",
     "What the cars drive on: what the screen showed when the screen saver started, the picture your desktop "
     "shows, or a random picture from the folder below",
     "Ground", kGroundChoices},
    {Setting::BGPath, "BGPath", SettingKind::Text, 0, 0, 0, kDefaultPicturesFolder, true,
     "ground-folder", "DIR", nullptr, "folder of pictures that --ground folder takes one from",
     nullptr, nullptr,
     "Picture folder", "The folder a random picture is taken from when the ground is a picture from a folder",
     "Picture folder", nullptr},
    {Setting::BGRes, "BGRes", SettingKind::Number, 0, 2, 1, nullptr, true,
     "detail", "0|1|2", "0|1|2", "ground detail: 0 low (512), 1 normal (1024), 2 high (largest)",
     nullptr, nullptr,
     "Detail", "How sharp the ground picture is. Higher detail takes more memory and a moment longer to start",
     "Ground detail", kDetailChoices},
    {Setting::TileBG, "TileBG", SettingKind::Switch, 0, 1, 1, nullptr, true,
     "tile", nullptr, nullptr, "tile the ground picture",
     "no-tile", "stretch one ground picture over the whole ground",
     "Tile the ground",
     "Repeat the picture around the ground, fading out at the edges; otherwise one picture covers the ground",
     "Tiling", kTileChoices},
    {Setting::WantSky, "WantSky", SettingKind::Switch, 0, 1, 1, nullptr, true,
     "sky", nullptr, nullptr, "show the sky", "no-sky", "leave the sky out",
     "Sky", "Draw a sky around the scene, seen when the camera looks up",
     "Sky", kSkyChoices},
    // Newer than the version reset: a file written before it existed shows the messages.
    {Setting::ShowMessages, "ShowMessages", SettingKind::Switch, 0, 1, 1, nullptr, false,
     "messages", nullptr, nullptr, "show the banner and the messages over the scene",
     "no-messages", "leave out the banner and the messages: the cars alone",
     "Show messages",
     "Now and then a banner slides in and a message darkens the screen for a while; uncheck to see the cars alone",
     "Messages", kMessageChoices},
    {Setting::MainMonitorOnly, "MainMonitorOnly", SettingKind::Switch, 0, 1, 0, nullptr, true,
     "main-monitor-only", nullptr, nullptr, "animate the main monitor only, the others stay black",
     "all-monitors", "animate every monitor",
     "Main monitor only", "Cars drive on the main monitor only; the other monitors stay black",
     "Monitors", kMonitorChoices},
    {Setting::WebHost, "WebHost", SettingKind::Text, 0, 0, 0, "", false,
     "web-host", "URL", nullptr, "the web host of the download catalogue (https://, http:// or file://)",
     nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {Setting::CarSelection, "CarSelection", SettingKind::Text, 0, 0, 0, "", true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    // Empty: the user's car folder after XDG_DATA_HOME, which it then follows.
    {Setting::CarFolder, "CarFolder", SettingKind::Text, 0, 0, 0, "", false,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Your car folder", "The folder of your own car types (.car files), besides the bundled ones",
     nullptr, nullptr},
};
// This checks the number of rows but not their order. DescriptorOf finds a row by position, so a
// new row must stand where its enumerator does.
static_assert(sizeof kSettings / sizeof kSettings[0] == kSettingCount, "one row per Setting");

// The index-th name of a '|'-separated list, into out; false past its end.
bool NthName(const char* names, int64_t index, std::string* out)
{
    const char* start = names;
    // Each step moves past one bar. For index 2 in "capture|desktop|folder" two bars are skipped
    // and start lands on "folder"; index 3 finds no third bar and fails, leaving out as it was.
    for (int64_t i = 0; i < index; ++i) {
        start = std::strchr(start, '|');
        if (start == nullptr) return false;
        ++start;
    }
    // The last name has no bar after it, so the rest of the string is taken.
    const char* end = std::strchr(start, '|');
    *out = end != nullptr ? std::string(start, end) : std::string(start);
    return true;
}

}  // namespace

// Indexes by the enumerator's value without a bounds check, so which must be one of the settings
// that have a row.
const SettingDescriptor& DescriptorOf(Setting which) { return kSettings[static_cast<int>(which)]; }

// Points to the first of kSettingCount rows; no end row follows, so a loop has to stop by that
// count.
const SettingDescriptor* SettingDescriptors() { return kSettings; }

const SettingDescriptor* FindSettingByKey(const std::string& key)
{
    for (const SettingDescriptor& setting : kSettings)
        if (key == setting.key) return &setting;
    return nullptr;
}

// Takes the option without its leading dashes, as the table stores it. The on flag tells which of
// a row's two spellings matched: "tile" gives TileBG with true, "no-tile" the same row with false.
// Rows that are not switches give true, and an unknown option returns null with the flag
// untouched.
const SettingDescriptor* FindSettingByOption(const std::string& option, bool* on)
{
    for (const SettingDescriptor& setting : kSettings) {
        if (setting.option != nullptr && option == setting.option) {
            *on = true;
            return &setting;
        }
        if (setting.offOption != nullptr && option == setting.offOption) {
            *on = false;
            return &setting;
        }
    }
    return nullptr;
}

// Both ends belong to the range: for CarSize 400 stays and 401 becomes 400. Text rows have 0 for
// both limits, so this and InRange mean something for numbers and switches alone.
int64_t ClampToRange(const SettingDescriptor& setting, int64_t value)
{
    if (value < setting.low) return setting.low;
    if (value > setting.high) return setting.high;
    return value;
}

bool InRange(const SettingDescriptor& setting, int64_t value) { return value >= setting.low && value <= setting.high; }

std::string RangeText(const SettingDescriptor& setting)
{
    return "expected a whole number from " + std::to_string(setting.low) + " to " + std::to_string(setting.high);
}

// Matches the whole name, case included, and leaves out untouched when nothing fits or the row has
// no names. The text must not be null.
bool NumberFromName(const SettingDescriptor& setting, const char* text, long long* out)
{
    std::string name;
    // The first name stands for low and each later one for the next number, so "folder" gives 2
    // for BGType. The end of the list stops the loop, not high, so a row needs exactly one name
    // for each value in its range.
    for (int64_t v = setting.low; setting.names != nullptr && NthName(setting.names, v - setting.low, &name); ++v) {
        if (name == text) {
            *out = v;
            return true;
        }
    }
    return false;
}

std::string NamesText(const SettingDescriptor& setting)
{
    std::string text;
    std::string name;
    for (int64_t i = 0; setting.names != nullptr && NthName(setting.names, i, &name); ++i) {
        std::string next;
        // Looking one name ahead tells whether this is the last, which takes " or " instead of a
        // comma: "capture, desktop or folder". A single name gets neither, since the first has
        // nothing before it.
        const bool last = !NthName(setting.names, i + 1, &next);
        text += (i == 0 ? "" : last ? " or " : ", ") + name;
    }
    return text;
}

// Needs a row with a help text, and with an offHelp when a switch is asked for its off form;
// CarSelection and CarFolder have no help at all.
std::string OptionHelp(const SettingDescriptor& setting, bool on)
{
    std::string name;
    switch (setting.kind) {
    case SettingKind::Number:
        // The default counts from low to give the index of its name, so BGType ends in "(default
        // capture)". A row without names shows its limits instead: "number of cars, 0 to 5
        // (default 5)".
        if (setting.names != nullptr && NthName(setting.names, setting.def - setting.low, &name))
            return std::string(setting.help) + " (default " + name + ")";
        return std::string(setting.help) + ", " + std::to_string(setting.low) + " to " + std::to_string(setting.high) +
               " (default " + std::to_string(setting.def) + ")";
    case SettingKind::Switch:
        // The default is marked on the spelling that yields it: MainMonitorOnly has 0, so the note
        // goes to the off option's help, "animate every monitor (the default)".
        return std::string(on ? setting.help : setting.offHelp) + ((setting.def != 0) == on ? " (the default)" : "");
    case SettingKind::Text: break;
    }
    return setting.help;
}
