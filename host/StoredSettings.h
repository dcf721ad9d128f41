// The stored settings as the screen saver and the settings window read them:
// every value of the kind its key holds and within its range, a missing key
// or one of another kind as its default, with one line for the user per key
// that was not used as it stands; and the version reset, which keeps the file
// it replaces.
#pragma once

#include "host/SettingTable.h"

#include <string>
#include <vector>

class SettingsStore;

// The version this build writes; a file of another version is reset.
extern const char* const kSettingsVersion;

// A number held within its range; its default when the key is missing or
// holds another kind of value.
int64_t StoredNumber(const SettingsStore& store, Setting which);
// A switch; its default when missing or of another kind.
bool StoredSwitch(const SettingsStore& store, Setting which);
// A text; its default when missing or of another kind.
std::string StoredText(const SettingsStore& store, Setting which);
// A folder ("BGPath", "CarFolder"): the stored text with a leading ~ or ~user
// read as the shell reads it, since other programs and hand edits store them so.
std::string StoredPath(const SettingsStore& store, Setting which);

// One line per key whose stored value was not used as it stands, naming the
// key, what it held and what is used instead. Empty for a settings file of
// another version (the reset replaces every value anyway).
std::vector<std::string> StoredSettingProblems(const SettingsStore& store);

// "version" is the one this build writes.
bool StoredVersionCurrent(const SettingsStore& store);

// The version reset: the file as it was is kept as <file>.old, then "version"
// and the default of every key the reset covers are written. Returns the
// lines for the user: what was kept (nothing on a first start), and any
// failure to write.
std::vector<std::string> ResetStoredSettings(SettingsStore* store);

// Writes the setting's default into the store (not synchronised).
void StoreDefault(SettingsStore* store, const SettingDescriptor& setting);
