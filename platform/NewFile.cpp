// A temporary file written whole (as AtomicFile writes), then renameat2 with RENAME_NOREPLACE
// (or link and unlink where the file system lacks it) under free names.
#include "platform/NewFile.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxTries = 1000;

// Moves temp to path unless path exists: 0, or the errno of the failure.
int MoveWithoutReplacing(const std::string& temp, const std::string& path)
{
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (link(temp.c_str(), path.c_str()) != 0) return errno;
    unlink(temp.c_str());
    return 0;
}

std::string Candidate(const std::string& name, int attempt)
{
    if (attempt == 1) return name;
    const size_t dot = name.rfind('.');
    const size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stemEnd) + "-" + std::to_string(attempt) + name.substr(stemEnd);
}

}  // namespace

bool WriteNewFile(const std::string& folder, const std::string& name, const void* bytes, size_t size,
                  std::string* chosen, std::string* error)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        *error = "\"" + name + "\" is not a plain file name";
        return false;
    }
    RemoveStaleTemporaries(base);
    // a name of our own in the folder, then the bytes written beside it and
    // renamed over it: the temporary file is whole before it gets a real name
    std::string temp = base + TemporaryTag("new") + "XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot create a file in " + base + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    if (!WriteFileAtomically(temp, bytes, size, error)) {
        std::remove(temp.c_str());
        return false;
    }
    const char* failure = nullptr;
    int cause = 0;
    for (int attempt = 1; failure == nullptr && attempt <= kMaxTries; ++attempt) {
        const std::string candidate = Candidate(name, attempt);
        cause = MoveWithoutReplacing(temp, base + candidate);
        if (cause == 0) {
            *chosen = candidate;
            return true;
        }
        if (cause != EEXIST) failure = "rename";
    }
    if (failure == nullptr) failure = "no free name";
    std::remove(temp.c_str());
    *error = "cannot write " + base + name + " (" + failure + ")" + (cause != 0 ? std::string(": ") + std::strerror(cause) : "");
    return false;
}
