// Fuzz target: the settings file. The input is written as the file and read
// as the screen saver reads it: every number within its range. A file that
// reads is saved over itself and read back: every setting of a kind Tarvo
// stores must come back as it was (a save must never write what the reader
// then refuses).
#include "host/StoredSettings.h"
#include "platform/SettingsStore.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string g_folder;

const char* const kKeys[] = {"version",  "MainMonitorOnly", "CarSelection", "BGType",  "BGRes",
                             "BGPath",   "TileBG",          "WantSky",      "NumCars", "NumSkids",
                             "CarSize",  "CarFolder",       "WebHost",      "ShowMessages"};

void WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (std::filesystem::temp_directory_path() / "tarvo-fuzz-settings-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    g_folder = folder;
    // the folder goes when the run ends, whatever the last input left in it
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = g_folder + "/qmTarvoSS.toml";
    WriteWhole(path, data, size);
    SettingsStore store(path);
    std::string warning;
    const bool loaded = store.Load(&warning);
    if (!loaded) {
        std::remove((path + ".bad").c_str());
        if (warning.empty()) std::abort();  // a damaged file is always reported
        return 0;
    }
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& setting = SettingDescriptors()[i];
        if (setting.kind == SettingKind::Number && !InRange(setting, StoredNumber(store, setting.id))) std::abort();
    }
    for (const std::string& problem : StoredSettingProblems(store)) {
        if (problem.empty()) std::abort();
    }

    // saved over itself, every key it kept (Tarvo's or not) must read back the same
    std::string error;
    if (!store.Synchronize(&error)) std::abort();
    SettingsStore reread(path);
    if (!reread.Load(&warning)) std::abort();
    for (const char* key : kKeys) {
        const std::string kind = store.KindOf(key);
        if (kind != "string" && kind != "boolean" && kind != "integer") continue;  // other kinds are not written
        if (reread.KindOf(key) != kind || reread.GetString(key) != store.GetString(key) ||
            reread.GetInteger(key) != store.GetInteger(key) || reread.GetBool(key) != store.GetBool(key))
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
