// XDG base directories and the executable's own location.
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An XDG variable counts only when it holds an absolute path; "" when there
// is neither it nor a home folder.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    // A trailing '/' in the value only doubles the slash that Below adds, which the system reads
    // as one.
    if (value != nullptr && value[0] == '/') return value;
    const std::string home = HomeFolder();
    return home.empty() ? "" : home + "/" + fallbackBelowHome;
}

// An unknown folder stays empty; plain joining would turn it into "/tarvo/..." at the root of the
// file system.
std::string Below(const std::string& folder, const char* rest) { return folder.empty() ? "" : folder + rest; }

}  // namespace

std::string ExecutableFolder()
{
    char buffer[PATH_MAX] = {};
    // readlink adds no terminating zero, so the string below is built from the returned length.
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
    // Cuts a second component: "/usr/bin" gives "/usr" and so "/usr/share/tarvo/". The "." of a
    // failed lookup has no slash and stays ".", relative to the working directory.
    const std::string prefix = slash == std::string::npos ? "." : bin.substr(0, slash);
    return prefix + "/share/tarvo/";
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // HOME unset (a service, a stripped environment): the account's own home
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with found still null when the account has no entry, so both are
    // tested. pw_dir points into buffer; the returned string copies it before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

std::string ExpandHome(const std::string& path)
{
    if (path.empty() || path[0] != '~') return path;
    const size_t slash = path.find('/');
    // For "~ann/x" the slash is at 4, so 3 characters give "ann"; for "~/x" it is at 1, and the
    // empty name means the caller's own home.
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    std::string home;
    if (user.empty()) {
        home = HomeFolder();
    } else {
        std::vector<char> buffer(16384);
        struct passwd entry = {};
        struct passwd* found = nullptr;
        if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return path;
    while (!home.empty() && home.back() == '/') home.pop_back();
    // A home of "/" has been stripped to nothing by now, so "~/x" becomes "/x" rather than "//x",
    // and a bare "~" is put back to "/" below.
    const std::string expanded = home + rest;
    return expanded.empty() ? std::string("/") : expanded;
}

std::string UserCarFolder(bool create)
{
    const std::string folder = Below(XdgFolder("XDG_DATA_HOME", ".local/share"), "/tarvo/cars/");
    // The path is returned whether or not the folders could be made.
    if (create && !folder.empty()) MakeFolders(folder);
    return folder;
}

std::string SettingsFilePath() { return Below(XdgFolder("XDG_CONFIG_HOME", ".config"), "/tarvo/qmTarvoSS.toml"); }

std::string StateFolder() { return Below(XdgFolder("XDG_STATE_HOME", ".local/state"), "/tarvo/"); }

std::string CacheFolder() { return Below(XdgFolder("XDG_CACHE_HOME", ".cache"), "/tarvo/"); }

bool MakeFolders(const std::string& path)
{
    if (path.empty()) return false;
    std::string partial;
    size_t start = 0;
    // Makes each prefix in turn: "/a/b/" tries "/a", "/a/b" and "/a/b/", skipping the empty one
    // before the first slash. The last finds its folder already there, which EEXIST lets pass.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        start = slash + 1;
    }
    struct stat info = {};
    // EEXIST also comes back for a plain file of that name, so only this test proves a folder.
    // stat follows links, so a link to a folder counts.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
