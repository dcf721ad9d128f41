// XDG base directories and the executable's own location.
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return (home != nullptr && home[0] != '\0') ? home : "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    return HomeFolder() + "/" + fallbackBelowHome;
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::string ExecutableFolder()
{
    char buffer[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string DefaultResourceFolder()
{
    std::string bin = ExecutableFolder();
    const size_t slash = bin.rfind('/');
    const std::string prefix = slash == std::string::npos ? "." : bin.substr(0, slash);
    return prefix + "/share/tarvo/";
}

std::string UserCarFolder(bool create)
{
    const std::string folder = WithSlash(XdgFolder("XDG_DATA_HOME", ".local/share") + "/tarvo/cars");
    if (create) MakeFolders(folder);
    return folder;
}

std::string SettingsFilePath() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/tarvo/qmTarvoSS.toml"; }

std::string StateFolder() { return WithSlash(XdgFolder("XDG_STATE_HOME", ".local/state") + "/tarvo"); }

bool MakeFolders(const std::string& path)
{
    if (path.empty()) return false;
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        start = slash + 1;
    }
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
