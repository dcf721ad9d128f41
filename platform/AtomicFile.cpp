// mkstemp beside the target, write, fchmod, fsync, rename.
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    std::string temp = path + ".XXXXXX";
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
