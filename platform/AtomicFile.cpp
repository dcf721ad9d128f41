// mkstemp beside the target, write, fchmod, fsync, rename, with the quit
// signals held off meanwhile.
#include "platform/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A quit signal that arrives between mkstemp and rename waits until the
// rename or the removal is done: ended half way, the write would leave its
// temporary file behind. Signals whose handler only notes them lose nothing.
class QuitSignalsHeld {
public:
    QuitSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~QuitSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    QuitSignalsHeld(const QuitSignalsHeld&) = delete;
    QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    const QuitSignalsHeld held;
    std::string temp = path + TemporaryTag("tmp") + "XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (error != nullptr) *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    const char* failure = nullptr;
    const auto* data = static_cast<const unsigned char*>(bytes);
    size_t written = 0;
    while (failure == nullptr && written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = "write";
        else written += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; what Tarvo writes is ordinary data
    if (failure == nullptr && fchmod(fd, 0644) != 0) failure = "chmod";
    if (failure == nullptr && fsync(fd) != 0) failure = "fsync";
    if (close(fd) != 0 && failure == nullptr) failure = "close";
    if (failure == nullptr && std::rename(temp.c_str(), path.c_str()) != 0) failure = "rename";
    if (failure != nullptr) {
        const std::string cause = std::strerror(errno);
        std::remove(temp.c_str());
        if (error != nullptr) *error = "cannot write " + path + " (" + failure + "): " + cause;
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

std::string TemporaryTag(const char* kind)
{
    return std::string(".tarvo-") + kind + "-" + std::to_string(getpid()) + "-";
}

namespace {

// The pid in "...<marker><pid>-...", or 0 when the name holds no such tag.
long TaggedPid(const char* name, const char* marker)
{
    const char* at = std::strstr(name, marker);
    if (at == nullptr) return 0;
    at += std::strlen(marker);
    char* end = nullptr;
    const long pid = std::strtol(at, &end, 10);
    return end != at && *end == '-' && pid > 0 ? pid : 0;
}

// kill with signal 0 asks only whether the process exists; EPERM says it does.
bool ProcessGone(long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

int RemoveStaleTemporaries(const std::string& folder)
{
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base += '/';
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        long pid = TaggedPid(entry->d_name, ".tarvo-tmp-");
        if (pid == 0) pid = TaggedPid(entry->d_name, ".tarvo-new-");
        if (pid == 0 || !ProcessGone(pid)) continue;
        // only files: a folder of the user's own with such a name is left alone
        struct stat info = {};
        const std::string path = base + entry->d_name;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}
