// The decode runner: fork, limit the child's address space, decode there, and
// leave the answer in a memory file; the child ends as soon as it has decoded
// and says so on a pipe. The parent waits on the pipe in short slices so that
// the deadline and a quit signal are both seen within a twentieth of a second,
// and kills the child when either comes first.
#include "platform/BoundedDecode.h"

#include "platform/PictureFormats.h"
#include "platform/Signals.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 50;
std::atomic<unsigned long> decodesStarted{0};

// What the child sends before the pixels and its reason.
struct ResultHeader {
    int32_t end = 0;  // a DecodeEnd
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t bitsPerPixel = 0;
    int32_t ownWidth = 0;
    int32_t ownHeight = 0;
    uint32_t reasonBytes = 0;
};

// Reads exactly size bytes at offset; false when the file holds fewer.
bool ReadAllAt(int fd, void* data, size_t size, off_t offset)
{
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The address space the process maps now, from /proc/self/statm.
size_t MappedBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    return read == 1 ? static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::string MemoryText(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The decode's own deadline: SIGALRM's default action ends the child, whether
// or not the parent is waiting for it just then.
void ArmDeadline(double seconds)
{
    itimerval timer = {};
    const auto micros = std::llround(seconds * 1e6);
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// The answer goes to a memory file rather than down the pipe: a child that
// waited for its parent to read a picture's worth of pipe would live on
// until the caller collects it, and while a child lives every first write
// of the parent to memory it had before the fork (the frame's own buffers
// among it) copies a page.
[[noreturn]] void RunChild(int doneFd, int answerFd, const void* bytes, size_t length, const SizeWanted& wanted,
                           const DecodeBounds& bounds)
{
    // the child dies with its parent, and by the quit signals' own action
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGALRM, SIG_DFL);
    ArmDeadline(bounds.seconds);
    const size_t memoryBytes = bounds.memoryBytes;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    const size_t mapped = MappedBytes();
    if (mapped > 0) {
        const rlimit limit = {mapped + memoryBytes, mapped + memoryBytes};
        setrlimit(RLIMIT_AS, &limit);
    }
    ResultHeader header;
    DecodedPicture picture;
    std::string reason;
    try {
        header.end = static_cast<int32_t>(DecodePicture(bytes, length, wanted, &picture, &reason) ? DecodeEnd::Decoded
                                                                                               : DecodeEnd::Failed);
    } catch (const std::bad_alloc&) {
        header.end = static_cast<int32_t>(DecodeEnd::TooLarge);
        reason.clear();
    }
    if (header.end == static_cast<int32_t>(DecodeEnd::Decoded)) {
        header.width = picture.width;
        header.height = picture.height;
        header.stride = picture.stride;
        header.bitsPerPixel = picture.bitsPerPixel;
        header.ownWidth = picture.own.width;
        header.ownHeight = picture.own.height;
    }
    ArmDeadline(0.0);  // decoded in time: the parent takes the answer when it comes for it
    header.reasonBytes = static_cast<uint32_t>(reason.size());
    const bool sent = WriteAll(answerFd, &header, sizeof header) &&
                      WriteAll(answerFd, reason.data(), reason.size()) &&
                      WriteAll(answerFd, picture.pixels.data(), picture.pixels.size());
    const unsigned char done = 1;
    if (sent) WriteAll(doneFd, &done, 1);
    _exit(sent ? 0 : 1);  // no destructors or exit handlers: they belong to the parent
}

// Reads exactly size bytes unless the deadline passes or a quit arrives first.
DecodeEnd ReadWithin(int fd, void* data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        if (QuitRequested()) return DecodeEnd::Stopped;
        if (std::chrono::steady_clock::now() >= deadline) return DecodeEnd::TooSlow;
        pollfd ready = {fd, POLLIN, 0};
        const int n = poll(&ready, 1, kSliceMs);
        if (n < 0 && errno != EINTR) return DecodeEnd::Failed;
        if (n <= 0) continue;
        const ssize_t got = read(fd, p, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return DecodeEnd::Failed;  // the child ended without its whole answer
        p += got;
        size -= static_cast<size_t>(got);
    }
    return DecodeEnd::Decoded;
}

bool HeaderSane(const ResultHeader& h)
{
    std::string unused;
    if (h.reasonBytes > 4096) return false;
    if (h.end != static_cast<int32_t>(DecodeEnd::Decoded)) return true;
    return (h.bitsPerPixel == 24 || h.bitsPerPixel == 32) && PictureSizeAllowed(h.width, h.height, &unused) &&
           h.stride >= h.width * (h.bitsPerPixel / 8) && h.stride <= h.width * 4 + 64 && h.ownWidth > 0 &&
           h.ownHeight > 0;
}

}  // namespace

PendingDecode::~PendingDecode()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    close(fd_);
    close(answerFd_);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool PendingDecode::Start(const void* bytes, size_t length, const SizeWanted& wanted, const DecodeBounds& bounds,
                          std::string* error)
{
    decodesStarted.fetch_add(1, std::memory_order_relaxed);
    bounds_ = bounds;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error != nullptr) *error = "cannot start the decoder: no pipe";
        return false;
    }
    const int answer = memfd_create("tarvo-decode", MFD_CLOEXEC);
    if (answer < 0) {
        close(fds[0]);
        close(fds[1]);
        if (error != nullptr) *error = "cannot start the decoder: no memory file";
        return false;
    }
    deadline_ = std::chrono::steady_clock::now() + std::chrono::microseconds(std::llround(bounds.seconds * 1e6));
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        close(answer);
        if (error != nullptr) *error = "cannot start the decoder: no process";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(fds[1], answer, bytes, length, wanted, bounds);
    }
    close(fds[1]);
    pid_ = pid;
    fd_ = fds[0];
    answerFd_ = answer;
    return true;
}

DecodeEnd PendingDecode::Finish(DecodedPicture* out, std::string* error)
{
    auto fail = [&](DecodeEnd end, const std::string& why) {
        if (error != nullptr) *error = why;
        return end;
    };
    if (pid_ <= 0) return fail(DecodeEnd::Failed, "no decode was started");
    const pid_t pid = pid_;
    pid_ = -1;
    // A child that decoded in time may wait for a caller that came late: its
    // answer still gets the time a decode may take to arrive.
    const auto now = std::chrono::steady_clock::now();
    const auto deadline =
        std::max(deadline_, now + std::chrono::microseconds(std::llround(bounds_.seconds * 1e6)));

    ResultHeader header;
    std::string reason;
    DecodedPicture picture;
    unsigned char done = 0;
    DecodeEnd end = ReadWithin(fd_, &done, 1, deadline);
    // the child wrote its whole answer before it said so
    const auto readAnswer = [&](void* data, size_t size, off_t offset) {
        if (end == DecodeEnd::Decoded && !ReadAllAt(answerFd_, data, size, offset)) end = DecodeEnd::Failed;
    };
    readAnswer(&header, sizeof header, 0);
    if (end == DecodeEnd::Decoded && !HeaderSane(header)) end = DecodeEnd::Failed;
    if (end == DecodeEnd::Decoded) reason.resize(header.reasonBytes);
    readAnswer(reason.data(), reason.size(), static_cast<off_t>(sizeof header));
    if (end == DecodeEnd::Decoded && header.end == static_cast<int32_t>(DecodeEnd::Decoded)) {
        picture.width = header.width;
        picture.height = header.height;
        picture.stride = header.stride;
        picture.bitsPerPixel = header.bitsPerPixel;
        picture.own = {header.ownWidth, header.ownHeight};
        picture.pixels.resize(static_cast<size_t>(header.stride) * static_cast<size_t>(header.height));
        readAnswer(picture.pixels.data(), picture.pixels.size(), static_cast<off_t>(sizeof header + reason.size()));
    }
    const bool answered = end == DecodeEnd::Decoded;
    if (!answered) kill(pid, SIGKILL);  // too slow, stopped, or its answer broke off
    close(fd_);
    fd_ = -1;
    close(answerFd_);
    answerFd_ = -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    std::ostringstream seconds;
    seconds << bounds_.seconds;
    const std::string slow = "took longer than " + seconds.str() + " s to decode";
    if (end == DecodeEnd::TooSlow) return fail(end, slow);
    if (end == DecodeEnd::Stopped) return fail(end, "the decode was stopped by a quit signal");
    if (!answered) {
        // its own deadline ended it; otherwise a child that died without its
        // answer ran out of memory (an abort or a fault once its address
        // space was used up)
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return fail(DecodeEnd::TooSlow, slow);
        if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
            return fail(DecodeEnd::TooLarge, "needs more than " + MemoryText(bounds_.memoryBytes) + " to decode");
        return fail(DecodeEnd::Failed, "the decoder's answer was damaged");
    }
    if (header.end == static_cast<int32_t>(DecodeEnd::TooLarge))
        return fail(DecodeEnd::TooLarge, "needs more than " + MemoryText(bounds_.memoryBytes) + " to decode");
    if (header.end != static_cast<int32_t>(DecodeEnd::Decoded)) return fail(DecodeEnd::Failed, reason);
    *out = std::move(picture);
    return DecodeEnd::Decoded;
}

DecodeEnd DecodePictureBounded(const void* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                               std::string* error, const DecodeBounds& bounds)
{
    PendingDecode decode;
    if (!decode.Start(bytes, length, wanted, bounds, error)) return DecodeEnd::Failed;
    return decode.Finish(out, error);
}

DecodeEnd DecodePictureFileBounded(const char* path, const SizeWanted& wanted, DecodedPicture* out,
                                   std::string* error, const DecodeBounds& bounds)
{
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, &bytes, error)) return DecodeEnd::Failed;
    std::string reason;
    const DecodeEnd end = DecodePictureBounded(bytes.data(), bytes.size(), wanted, out, &reason, bounds);
    if (end != DecodeEnd::Decoded && error != nullptr) *error = std::string(path) + ": " + reason;
    return end;
}

unsigned long BoundedDecodesStarted() { return decodesStarted.load(std::memory_order_relaxed); }
