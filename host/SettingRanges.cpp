// The one table of numeric setting ranges and its lookups.
#include "host/SettingRanges.h"

namespace {

// In the order of Ranged.
const SettingRange kRanges[] = {
    {"NumCars", "cars", 0, 5, 5},
    {"CarSize", "car-size", 10, 400, 50},
    {"NumSkids", "skids", 0, 1800, 1000},  // more marks than 1800 cost over twice a plain frame
    {"BGType", "ground", 0, 2, 0},
    {"BGRes", "detail", 0, 2, 1},
};

}  // namespace

const SettingRange& RangeOf(Ranged which) { return kRanges[static_cast<int>(which)]; }

const SettingRange* FindRangeByKey(const std::string& key)
{
    for (const SettingRange& range : kRanges)
        if (key == range.key) return &range;
    return nullptr;
}

int64_t ClampToRange(const SettingRange& range, int64_t value)
{
    if (value < range.low) return range.low;
    if (value > range.high) return range.high;
    return value;
}

bool InRange(const SettingRange& range, int64_t value) { return value >= range.low && value <= range.high; }

std::string RangeText(const SettingRange& range)
{
    return "expected a whole number from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}
