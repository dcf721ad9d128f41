// The one table of stored settings: for each, its key, kind, default and
// range, its command-line options and help, its label and tooltip in the
// settings window and its entry in the xscreensaver dialog. The settings
// reader, the version reset, Defaults, the option parser, --help, the man
// page, tarvo.xml and the settings window all read it, so a new setting is one
// row here plus the place it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Every stored setting, in the order of the table.
enum class Setting {
    NumCars,
    CarSize,
    NumSkids,
    BGType,
    BGPath,
    BGRes,
    TileBG,
    WantSky,
    ShowMessages,
    MainMonitorOnly,
    WebHost,
    CarSelection,
    CarFolder,
    Count,  // not a setting: how many there are
};
constexpr int kSettingCount = static_cast<int>(Setting::Count);

// Where Debian and most desktops keep their wallpapers: the picture folder's default.
constexpr const char* kDefaultPicturesFolder = "/usr/share/backgrounds/";

enum class SettingKind { Number, Switch, Text };

// A choice of the xscreensaver dialog: the whole command-line text it passes
// ("--cars 3", "--no-tile") and what the dialog shows.
struct DialogChoice {
    const char* arg;
    const char* label;
};

struct SettingDescriptor {
    Setting id;
    const char* key;    // in the settings file ("NumCars")
    SettingKind kind;
    int64_t low;        // Number: the range every reader and writer holds to
    int64_t high;
    int64_t def;        // Number: the default; Switch: 1 on, 0 off
    const char* text;   // Text: the default
    bool reset;         // the version reset writes its default (a key newer than the reset keeps what it holds)
    // The command line. A number takes "--option N" (or one of names, which
    // are its values from low on, separated by '|'); a text "--option VALUE";
    // a switch is turned on by option and off by offOption. Null: no option.
    const char* option;
    const char* value;  // the placeholder in the help ("N", "DIR")
    const char* names;  // Number: "capture|desktop|folder", or null
    const char* help;   // what the option does; the range and default are added
    const char* offOption;
    const char* offHelp;
    // The settings window; null when it shows no control of its own.
    const char* label;
    const char* tooltip;
    // The xscreensaver dialog: a choice "as in Tarvo's settings" that passes
    // nothing, then these (ended by a null label); a text with choices null
    // and a dialogLabel is a file field. Null dialogLabel: not in the dialog.
    const char* dialogLabel;
    const DialogChoice* choices;
};

const SettingDescriptor& DescriptorOf(Setting which);
// The whole table, kSettingCount rows in the order of Setting.
const SettingDescriptor* SettingDescriptors();
// nullptr when no setting has this key
const SettingDescriptor* FindSettingByKey(const std::string& key);
// The setting an option names (its option or offOption, without dashes);
// *on says which of the two. nullptr when no setting has that option.
const SettingDescriptor* FindSettingByOption(const std::string& option, bool* on);

int64_t ClampToRange(const SettingDescriptor& setting, int64_t value);
bool InRange(const SettingDescriptor& setting, int64_t value);
// "expected a whole number from 10 to 400": the wording every refusal uses
std::string RangeText(const SettingDescriptor& setting);
// A number's value by its name ("desktop"); false when it has no such name.
bool NumberFromName(const SettingDescriptor& setting, const char* text, long long* out);
// "capture, desktop or folder"
std::string NamesText(const SettingDescriptor& setting);
// The option's help with what the table knows added: "number of cars, 0 to 5
// (default 5)"; for a switch's two options "(the default)" on the default one.
std::string OptionHelp(const SettingDescriptor& setting, bool on);

// Values given for one run (on the command line), over the stored ones; not saved.
struct SettingOverrides {
    std::optional<int64_t> numbers[kSettingCount];
    std::optional<bool> switches[kSettingCount];
    std::optional<std::string> texts[kSettingCount];

    const std::optional<int64_t>& Number(Setting which) const { return numbers[static_cast<int>(which)]; }
    const std::optional<bool>& Switch(Setting which) const { return switches[static_cast<int>(which)]; }
    const std::optional<std::string>& Text(Setting which) const { return texts[static_cast<int>(which)]; }
    std::optional<int64_t>& Number(Setting which) { return numbers[static_cast<int>(which)]; }
    std::optional<bool>& Switch(Setting which) { return switches[static_cast<int>(which)]; }
    std::optional<std::string>& Text(Setting which) { return texts[static_cast<int>(which)]; }
};
