// Finds Mesa's shader cache folder and measures the room left under it, so that
// a full disk turns the cache off instead of ending the run.
#include "platform/ShaderCache.h"

#include <pwd.h>
#include <strings.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Mesa reads "true" or "1" (any case for the word) as set.
bool EnvTrue(const char* name)
{
    const char* value = Env(name);
    return value != nullptr && (std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0);
}

std::string AccountHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "";
    return found->pw_dir != nullptr ? found->pw_dir : "";
}

std::string Kib(unsigned long long bytes) { return std::to_string(bytes / 1024) + " KiB"; }

}  // namespace

std::string ShaderCacheFolder()
{
    if (EnvTrue("MESA_SHADER_CACHE_DISABLE") || EnvTrue("MESA_GLSL_CACHE_DISABLE")) return "";
    if (const char* dir = Env("MESA_SHADER_CACHE_DIR")) return dir;
    if (const char* dir = Env("MESA_GLSL_CACHE_DIR")) return dir;
    // Mesa takes the account's home from the password database, not $HOME
    if (const char* cache = Env("XDG_CACHE_HOME")) return std::string(cache) + "/mesa_shader_cache";
    const std::string home = AccountHome();
    return home.empty() ? "" : home + "/.cache/mesa_shader_cache";
}

std::string GuardShaderCache(unsigned long long minimumFree)
{
    const std::string folder = ShaderCacheFolder();
    if (folder.empty()) return "";
    // the folder may not exist yet: Mesa makes it inside the nearest one that does
    std::string probe = folder;
    struct statvfs room = {};
    while (statvfs(probe.c_str(), &room) != 0) {
        const size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            probe = slash == 0 ? "/" : ".";
            if (statvfs(probe.c_str(), &room) != 0) return "";
            break;
        }
        probe.resize(slash);
    }
    const unsigned long long free = static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
    if (free >= minimumFree) return "";
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return "Mesa's shader cache is off for this run: " + probe + " has " + Kib(free) + " free, less than the " +
           Kib(minimumFree) + " the cache may need";
}
