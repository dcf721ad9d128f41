// Kind and range checks on the stored settings, and the reset that keeps the old file.
#include "host/StoredSettings.h"

#include "host/TarvoView.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <cstring>

namespace {

struct Switch {
    const char* key;
    bool def;
};
const Switch kSwitches[] = {{"MainMonitorOnly", false}, {"TileBG", true}, {"WantSky", true}};
const char* const kTexts[] = {"version", "CarSelection", "BGPath", "CarFolder", "WebHost"};
const Ranged kNumbers[] = {Ranged::BGType, Ranged::BGRes, Ranged::NumCars, Ranged::NumSkids, Ranged::CarSize};

bool SwitchDefault(const char* key)
{
    for (const Switch& s : kSwitches)
        if (std::strcmp(s.key, key) == 0) return s.def;
    return false;
}

std::string Article(const std::string& kind)
{
    return (kind.empty() || std::strchr("aeiou", kind[0]) == nullptr ? "a " : "an ") + kind;
}

}  // namespace

int64_t StoredInteger(const SettingsStore& store, Ranged which)
{
    const SettingRange& range = RangeOf(which);
    const std::string kind = store.KindOf(range.key);
    if (!kind.empty() && kind != "integer") return range.def;
    return ClampToRange(range, store.GetInteger(range.key));
}

bool StoredSwitch(const SettingsStore& store, const char* key)
{
    const std::string kind = store.KindOf(key);
    if (!kind.empty() && kind != "boolean") return SwitchDefault(key);
    return store.GetBool(key);
}

bool StoredMessagesSwitch(const SettingsStore& store)
{
    return store.KindOf("ShowMessages") != "boolean" || store.GetBool("ShowMessages");
}

std::string StoredText(const SettingsStore& store, const char* key)
{
    return store.KindOf(key) == "string" ? store.GetString(key) : "";
}

std::string StoredPath(const SettingsStore& store, const char* key) { return ExpandHome(StoredText(store, key)); }

bool StoredVersionCurrent(const SettingsStore& store) { return StoredText(store, "version") == kSettingsVersion; }

std::vector<std::string> StoredSettingProblems(const SettingsStore& store)
{
    std::vector<std::string> lines;
    if (!StoredVersionCurrent(store)) return lines;
    const std::string file = "the settings file " + store.path() + ": ";
    for (const Ranged which : kNumbers) {
        const SettingRange& range = RangeOf(which);
        const std::string kind = store.KindOf(range.key);
        if (kind.empty()) {
            if (!InRange(range, 0))
                lines.push_back(file + range.key + " is missing; " + std::to_string(range.low) + " is used");
        } else if (kind != "integer") {
            lines.push_back(file + range.key + " holds " + Article(kind) + ", not a whole number; the default " +
                            std::to_string(range.def) + " is used");
        } else if (!InRange(range, store.GetInteger(range.key))) {
            lines.push_back(file + range.key + " = " + std::to_string(store.GetInteger(range.key)) + " is outside " +
                            std::to_string(range.low) + " to " + std::to_string(range.high) + "; " +
                            std::to_string(StoredInteger(store, which)) + " is used");
        }
    }
    for (const Switch& s : kSwitches) {
        const std::string kind = store.KindOf(s.key);
        if (!kind.empty() && kind != "boolean")
            lines.push_back(file + s.key + " holds " + Article(kind) + ", not true or false; the default " +
                            (s.def ? "true" : "false") + " is used");
    }
    for (const char* key : kTexts) {
        const std::string kind = store.KindOf(key);
        if (!kind.empty() && kind != "string")
            lines.push_back(file + key + " holds " + Article(kind) + ", not text; it is read as empty");
    }
    return lines;
}

std::vector<std::string> ResetStoredSettings(SettingsStore* store)
{
    std::vector<std::string> lines;
    const std::string old = store->path() + ".old";
    std::string error;
    const std::string refusal = store->Refusal();
    bool kept = false;
    if (refusal.empty()) {
        // the reset stays, but a hand-edited file without the version line is not lost
        bool copied = false;
        if (store->KeepCopy(".old", &copied, &error))
            kept = copied;
        else
            lines.push_back("the settings file " + store->path() + " could not be kept as " + old + " (" + error +
                            "); it is left as it was and the defaults are used");
    }
    store->SetString("version", kSettingsVersion);
    store->SetBool("MainMonitorOnly", false);
    store->SetString("CarSelection", "");
    store->SetInteger("BGType", RangeOf(Ranged::BGType).def);
    store->SetInteger("BGRes", RangeOf(Ranged::BGRes).def);
    store->SetString("BGPath", kDefaultPicturesFolder);
    store->SetBool("TileBG", true);
    store->SetBool("WantSky", true);
    store->SetInteger("NumCars", RangeOf(Ranged::NumCars).def);
    store->SetInteger("CarSize", RangeOf(Ranged::CarSize).def);
    store->SetInteger("NumSkids", RangeOf(Ranged::NumSkids).def);
    if (!lines.empty()) return lines;  // the old file could not be kept, so it is not replaced
    if (!store->Synchronize(&error)) {
        // a store that refused at its load has said why already
        if (refusal.empty() || store->path().empty()) lines.push_back("settings not saved: " + error);
    } else if (kept) {
        lines.push_back("the settings file " + store->path() + " is not of version " + kSettingsVersion +
                        "; it was kept as " + old + " and the defaults are written");
    }
    return lines;
}
