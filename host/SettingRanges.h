// The ranges of the numeric settings: one table that the option parser, the
// settings reader and the settings window all read, so that a value refused on
// the command line can neither be stored nor read back from the file.
#pragma once

#include <cstdint>
#include <string>

struct SettingRange {
    const char* key;     // the stored key ("NumCars")
    const char* option;  // the command-line option, without dashes ("cars")
    int64_t low;
    int64_t high;
    int64_t def;         // the value a first start or Defaults writes
};

enum class Ranged { NumCars, CarSize, NumSkids, BGType, BGRes };

const SettingRange& RangeOf(Ranged which);
// nullptr when the key has no range (strings, switches, unknown keys)
const SettingRange* FindRangeByKey(const std::string& key);
int64_t ClampToRange(const SettingRange& range, int64_t value);
bool InRange(const SettingRange& range, int64_t value);
// "expected a whole number from 10 to 400": the wording every refusal uses
std::string RangeText(const SettingRange& range);
