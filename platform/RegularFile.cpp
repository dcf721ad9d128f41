// stat, open with O_NONBLOCK, fstat: a FIFO is refused before any read can wait on it.
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a non-regular file is, for the message.
std::string KindText(mode_t mode)
{
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is not a regular file (a device)";
    return "is not a regular file";
}

// Always returns false, so that a check can set the reason and leave in one statement; a null why
// drops the text.
bool Refuse(std::string* why, const std::string& text)
{
    if (why != nullptr) *why = text;
    return false;
}

}  // namespace

bool IsRegularFile(const char* path, std::string* why)
{
    struct stat info = {};
    if (path == nullptr) return Refuse(why, "cannot be opened: no path");
    if (stat(path, &info) != 0) return Refuse(why, std::string("cannot be opened: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Refuse(why, KindText(info.st_mode));
    return true;
}

int OpenRegularFile(const char* path, std::string* why)
{
    if (!IsRegularFile(path, why)) return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refuse(why, std::string("cannot be opened: ") + std::strerror(errno));
        return -1;
    }
    struct stat info = {};
    // fstat looks at the open descriptor and not at the name, so replacing the file after this
    // point cannot change what is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Refuse(why, KindText(info.st_mode));
        close(fd);
        return -1;
    }
    // reads of a regular file never wait anyway; the flag only mattered for the open
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<unsigned char>* out, std::string* why)
{
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return false;
    struct stat info = {};
    bool ok = fstat(fd, &info) == 0;
    // Checked before the resize, so an oversized file costs no memory. The limit is shown in whole
    // MiB, rounded down: 1 << 30 bytes reads as 1024 MiB.
    if (ok && static_cast<unsigned long long>(info.st_size) > maxBytes) {
        close(fd);
        return Refuse(why, "is larger than " + std::to_string(maxBytes >> 20) + " MiB");
    }
    out->clear();
    if (ok) out->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return less than asked, so done marks where the next piece goes. A file that shrank
    // after fstat ends early and counts as a failure; bytes added since are not read. An empty
    // file skips the loop and succeeds with an empty vector.
    while (ok && done < out->size()) {
        const ssize_t n = read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    close(fd);
    // At this point out may be partly filled, so its contents count only when the function returns
    // true.
    if (!ok) return Refuse(why, "cannot be read");
    return true;
}
