// Fuzz target: the car selection string. The input's first lines name up to
// six car data files of the catalogue, the rest is the stored selection text.
// Whatever the text, the selection holds each switched-on entry once, in
// order, and at least one when the catalogue has any; and the window's own
// selection text for any choice of rows reads back as that choice.
#include "data/CarData.h"
#include "data/Catalogue.h"
#include "host/SettingsSheet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kMaxEntries = 6;

void CheckSelection(const CATALOGUE& world)
{
    int selected = 0;
    for (int e = 0; e < world.numData; ++e) selected += world.dataList[e].selected ? 1 : 0;
    if (world.numSelection != selected || (world.numData > 0 && selected == 0)) std::abort();
    for (int i = 0; i < world.numSelection; ++i) {
        const int e = world.selection[i];
        if (e < 0 || e >= world.numData || !world.dataList[e].selected || (i > 0 && e <= world.selection[i - 1]))
            std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    size_t at = 0;
    for (; names.size() < kMaxEntries; ++at) {
        const size_t end = input.find('\n', at);
        if (end == std::string::npos || end == at) break;  // an empty line ends the names
        const std::string line = input.substr(at, end - at).substr(0, 255);
        names.push_back(line.substr(0, line.find('\0')));  // as the C string the catalogue keeps
        at = end;
    }
    const std::string text = at < input.size() ? input.substr(at) : std::string();

    CATALOGUE world;
    world.numData = static_cast<int32_t>(names.size());
    world.dataList = names.empty() ? nullptr : new CARINFO[names.size()];
    for (size_t e = 0; e < names.size(); ++e) {
        std::memcpy(world.dataList[e].fileName, names[e].c_str(), names[e].size() + 1);
    }
    // the stored text, as the settings give it (its size counts the terminator) and cut short
    if (!world.FindDataSelection(text.c_str(), static_cast<int>(text.size() + 1))) std::abort();
    CheckSelection(world);
    if (!world.FindDataSelection(text.data(), static_cast<int>(text.size()))) std::abort();
    CheckSelection(world);

    // rows switched on and off by the names' first bytes: the text written for them reads back the same
    bool rows[kMaxEntries] = {};
    bool anyOn = false;
    for (size_t e = 0; e < names.size(); ++e) anyOn |= rows[e] = names[e].empty() || (names[e][0] & 1) != 0;
    bool plain = true;  // names the text format can carry
    for (const std::string& name : names) plain &= !name.empty() && name.find('#') == std::string::npos;
    for (size_t e = 0; e < names.size(); ++e)
        for (size_t f = 0; f < e; ++f) plain &= names[e] != names[f];
    const std::string stored = StoreSelection(&world, rows);
    for (int e = 0; e < world.numData; ++e) world.dataList[e].selected = true;
    if (!world.FindDataSelection(stored.c_str(), static_cast<int>(stored.size() + 1))) std::abort();
    CheckSelection(world);
    if (plain && anyOn) {
        for (size_t e = 0; e < names.size(); ++e)
            if (world.dataList[e].selected != rows[e]) std::abort();
    }
    return 0;
}
