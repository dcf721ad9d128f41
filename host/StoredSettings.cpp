// Kind and range checks on the stored settings, read through the one setting
// table, and the reset that keeps the old file.
#include "host/StoredSettings.h"

#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <cstring>

const char* const kSettingsVersion = "1.0.1a";

namespace {

// What the store calls each kind, and how a line for the user asks for it;
// in the order of SettingKind.
struct KindWords {
    const char* store;
    const char* wanted;
};
const KindWords kKindWords[] = {{"integer", "a whole number"}, {"boolean", "true or false"}, {"string", "text"}};
const char* StoreKind(SettingKind kind) { return kKindWords[static_cast<int>(kind)].store; }
const char* KindWanted(SettingKind kind) { return kKindWords[static_cast<int>(kind)].wanted; }

// The key holds a value of the setting's kind.
bool Holds(const SettingsStore& store, const SettingDescriptor& setting)
{
    return store.KindOf(setting.key) == StoreKind(setting.kind);
}

std::string Article(const std::string& kind)
{
    // The empty test has to come first: kind[0] would then be the terminator, which strchr finds
    // in any string, giving "an ". "integer" becomes "an integer", "string" becomes "a string".
    return (kind.empty() || std::strchr("aeiou", kind[0]) == nullptr ? "a " : "an ") + kind;
}

std::string DefaultText(const SettingDescriptor& setting)
{
    switch (setting.kind) {
    case SettingKind::Number: return std::to_string(setting.def);
    case SettingKind::Switch: return setting.def != 0 ? "true" : "false";
    case SettingKind::Text: break;
    }
    return std::string("\"") + setting.text + "\"";
}

}  // namespace

int64_t StoredNumber(const SettingsStore& store, Setting which)
{
    const SettingDescriptor& setting = DescriptorOf(which);
    if (!Holds(store, setting)) return setting.def;
    return ClampToRange(setting, store.GetInteger(setting.key));
}

bool StoredSwitch(const SettingsStore& store, Setting which)
{
    const SettingDescriptor& setting = DescriptorOf(which);
    return Holds(store, setting) ? store.GetBool(setting.key) : setting.def != 0;
}

std::string StoredText(const SettingsStore& store, Setting which)
{
    const SettingDescriptor& setting = DescriptorOf(which);
    return Holds(store, setting) ? store.GetString(setting.key) : std::string(setting.text);
}

std::string StoredPath(const SettingsStore& store, Setting which) { return ExpandHome(StoredText(store, which)); }

bool StoredVersionCurrent(const SettingsStore& store)
{
    return store.KindOf("version") == "string" && store.GetString("version") == kSettingsVersion;
}

std::vector<std::string> StoredSettingProblems(const SettingsStore& store)
{
    std::vector<std::string> lines;
    if (!StoredVersionCurrent(store)) return lines;
    const std::string file = "the settings file " + store.path() + ": ";
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& setting = SettingDescriptors()[i];
        const std::string kind = store.KindOf(setting.key);
        if (kind.empty()) continue;  // a missing key takes its default
        if (kind != StoreKind(setting.kind)) {
            lines.push_back(file + setting.key + " holds " + Article(kind) + ", not " + KindWanted(setting.kind) +
                            "; the default " + DefaultText(setting) + " is used");
        } else if (setting.kind == SettingKind::Number && !InRange(setting, store.GetInteger(setting.key))) {
            lines.push_back(file + setting.key + " = " + std::to_string(store.GetInteger(setting.key)) +
                            " is outside " + std::to_string(setting.low) + " to " + std::to_string(setting.high) +
                            "; " + std::to_string(StoredNumber(store, setting.id)) + " is used");
        }
    }
    return lines;
}

void StoreDefault(SettingsStore* store, const SettingDescriptor& setting)
{
    switch (setting.kind) {
    case SettingKind::Number: store->SetInteger(setting.key, setting.def); break;
    case SettingKind::Switch: store->SetBool(setting.key, setting.def != 0); break;
    case SettingKind::Text: store->SetString(setting.key, setting.text); break;
    }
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
    for (int i = 0; i < kSettingCount; ++i)
        if (SettingDescriptors()[i].reset) StoreDefault(store, SettingDescriptors()[i]);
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
