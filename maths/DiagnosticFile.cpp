// Finds (and makes) the user's state folder for the diagnostic dumps; a name
// goes in, a full path or nothing comes out.
#include "maths/DiagnosticFile.h"

#include <cstdlib>

#include <sys/stat.h>

namespace {
// Like mkdir -p with mode 0700 for the folders it makes; the caller's fopen
// reports whatever is still wrong.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    mkdir(path.c_str(), 0700);
}
}  // namespace

std::string DiagnosticFilePath(const char* name)
{
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    // a relative XDG path is invalid and is ignored
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return std::string();
        folder = std::string(home) + "/.local/state";
    }
    folder += "/tarvo";
    MakeFolders(folder);
    return folder + "/" + name;
}
