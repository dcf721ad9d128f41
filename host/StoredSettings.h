// The stored settings as the screen saver and the settings window read them:
// every value of the kind its key holds and within the command line's range,
// with one line for the user per key that was not; and the version reset,
// which keeps the file it replaces.
#pragma once

#include "host/SettingRanges.h"

#include <string>
#include <vector>

class SettingsStore;

// The stored number, held within its range; its default when the key holds
// another kind of value. An absent key reads as 0 (then held within range).
int64_t StoredInteger(const SettingsStore& store, Ranged which);
// "MainMonitorOnly", "TileBG", "WantSky": absent reads as false, another kind
// as the switch's default.
bool StoredSwitch(const SettingsStore& store, const char* key);
// "ShowMessages": on unless the file holds false. Not one of the reset's keys,
// so that a file written before it existed still shows the messages.
bool StoredMessagesSwitch(const SettingsStore& store);
// "CarSelection", "BGPath", "CarFolder", "WebHost", "version": absent or
// another kind reads as "".
std::string StoredText(const SettingsStore& store, const char* key);
// "BGPath", "CarFolder": the stored text with a leading ~ or ~user read as
// the shell reads it, since other programs and hand edits store them so.
std::string StoredPath(const SettingsStore& store, const char* key);

// One line per key whose stored value was not used as it stands, naming the
// key, what it held and what is used instead. Empty for a settings file of
// another version (the reset replaces every value anyway).
std::vector<std::string> StoredSettingProblems(const SettingsStore& store);

// "version" is the one this build writes.
bool StoredVersionCurrent(const SettingsStore& store);

// The version reset: the file as it was is kept as <file>.old, then "version"
// and every key's default are written. Returns the lines for the user: what
// was kept (nothing on a first start), and any failure to write.
std::vector<std::string> ResetStoredSettings(SettingsStore* store);
