// The decode runner: the bytes go into a memory file, the decoder server
// forks a decoder with an address-space limit and a processor-time timer, and
// the decoder leaves its answer in a second memory file and ends as soon as
// it has decoded. The caller waits on the decoder's channel in short slices,
// so that a quit signal is seen within a twentieth of a second, and closes the
// channel (which kills the decoder) when a quit or the wall-clock bound comes
// first.
#include "platform/BoundedDecode.h"

#include "platform/DecoderServer.h"
#include "platform/PictureCodec.h"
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 50;
constexpr int kNoAnswerWritten = 3;  // the decoder's exit status when its answer file could not be written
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

// The decode's own bound, in the processor time it uses: SIGPROF's default
// action ends the decoder, whether or not its caller is waiting just then,
// and a machine busy with other work does not bring it nearer.
void ArmProcessorBound(double seconds)
{
    itimerval timer = {};
    const auto micros = std::llround(seconds * 1e6);
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_PROF, &timer, nullptr);
}

std::string SecondsText(double seconds)
{
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// Waits for the decoder's next message unless the wall-clock bound passes
// or a quit arrives first.
DecodeEnd NextMessage(int channel, DecoderMessage* message, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (QuitRequested()) return DecodeEnd::Stopped;
        if (std::chrono::steady_clock::now() >= deadline) return DecodeEnd::TooSlow;
        pollfd ready = {channel, POLLIN, 0};
        const int n = poll(&ready, 1, kSliceMs);
        if (n < 0 && errno != EINTR) return DecodeEnd::Failed;
        if (n <= 0) continue;
        const ssize_t got = recv(channel, message, sizeof *message, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // the supervisor ended without a word: nothing more will come
        if (got != static_cast<ssize_t>(sizeof *message)) return DecodeEnd::Failed;
        return DecodeEnd::Decoded;
    }
}

// An SVG's libraries are opened before the bounds are set: their mappings
// and their loading are not the document's to pay for.
void PrepareForInput(int input, size_t length)
{
    unsigned char start[4096];
    const ssize_t got = pread(input, start, std::min(length, sizeof start), 0);
    if (got > 0 && LooksLikeSvgDocument(start, static_cast<size_t>(got))) PrepareSvgDecoder(nullptr);
}

bool HeaderSane(const ResultHeader& h)
{
    std::string unused;
    if (h.reasonBytes > 4096) return false;
    if (h.end != static_cast<int32_t>(DecodeEnd::Decoded)) return true;
    return (h.bitsPerPixel == 16 || h.bitsPerPixel == 24 || h.bitsPerPixel == 32) && PictureSizeAllowed(h.width, h.height, &unused) &&
           h.stride >= h.width * (h.bitsPerPixel / 8) && h.stride <= h.width * 4 + 64 && h.ownWidth > 0 &&
           h.ownHeight > 0;
}

}  // namespace

// The answer goes to a memory file rather than down the channel: a decoder
// that waited for its caller to read a picture's worth of socket would live
// on until the caller collects it.
[[noreturn]] void RunDecoder(const DecodeOrder& order, int input, int answer, int channel)
{
    // the quit signals end the decoder by their own action
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGPROF, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    PrepareForInput(input, static_cast<size_t>(order.length));
    ArmProcessorBound(order.bounds.seconds);

    const size_t mapped = MappedBytes();
    if (mapped > 0) {
        const rlimit limit = {mapped + order.bounds.memoryBytes, mapped + order.bounds.memoryBytes};
        setrlimit(RLIMIT_AS, &limit);
    }
    const auto length = static_cast<size_t>(order.length);
    void* bytes = length == 0 ? nullptr : mmap(nullptr, length, PROT_READ, MAP_PRIVATE, input, 0);
    ResultHeader header;
    DecodedPicture picture;
    std::string reason;
    if (bytes == MAP_FAILED) {
        header.end = static_cast<int32_t>(DecodeEnd::TooLarge);
    } else {
        try {
            header.end = static_cast<int32_t>(DecodePicture(bytes, length, order.wanted, &picture, &reason, order.form)
                                                  ? DecodeEnd::Decoded
                                                  : DecodeEnd::Failed);
        } catch (const std::bad_alloc&) {
            header.end = static_cast<int32_t>(DecodeEnd::TooLarge);
            reason.clear();
        }
    }
    if (header.end == static_cast<int32_t>(DecodeEnd::Decoded)) {
        header.width = picture.width;
        header.height = picture.height;
        header.stride = picture.stride;
        header.bitsPerPixel = picture.bitsPerPixel;
        header.ownWidth = picture.own.width;
        header.ownHeight = picture.own.height;
    }
    ArmProcessorBound(0.0);  // decoded in time: the caller takes the answer when it comes for it
    header.reasonBytes = static_cast<uint32_t>(reason.size());
    const bool sent = WriteAll(answer, &header, sizeof header) && WriteAll(answer, reason.data(), reason.size()) &&
                      WriteAll(answer, picture.pixels.data(), picture.pixels.size());
    if (sent) {
        DecoderMessage message;
        message.kind = DecoderMessage::Answered;
        while (send(channel, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
    }
    // no destructors or exit handlers: they belong to the program
    _exit(sent ? 0 : kNoAnswerWritten);
}


PendingDecode::~PendingDecode() { Close(); }

void PendingDecode::Close()
{
    if (channel_ >= 0) close(channel_);  // the supervisor kills a decoder still at work
    if (answerFd_ >= 0) close(answerFd_);
    channel_ = -1;
    answerFd_ = -1;
    decoder_ = -1;
    answered_ = false;
}

bool PendingDecode::Start(const void* bytes, size_t length, const SizeWanted& wanted, const DecodeBounds& bounds,
                          std::string* error, RowForm form)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        Close();
        return false;
    };
    Close();
    decodesStarted.fetch_add(1, std::memory_order_relaxed);
    bounds_ = bounds;
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::microseconds(std::llround(bounds.WallSeconds() * 1e6));
    const int input = memfd_create("tarvo-picture", MFD_CLOEXEC);
    answerFd_ = memfd_create("tarvo-decoded", MFD_CLOEXEC);
    if (input < 0 || answerFd_ < 0) {
        if (input >= 0) close(input);
        return fail("cannot start the decoder: no memory file");
    }
    const bool copied = length == 0 || WriteAll(input, bytes, length);
    DecodeOrder order;
    order.wanted = wanted;
    order.bounds = bounds;
    order.length = length;
    order.form = form;
    std::string why;
    const bool started = copied && StartDecoder(order, input, answerFd_, &channel_, &why);
    close(input);
    if (!copied) return fail("cannot start the decoder: no memory for the picture's bytes");
    if (!started) return fail(why);
    // the decoder may answer before its supervisor has said it started
    DecoderMessage message;
    do {
        const DecodeEnd end = NextMessage(channel_, &message, deadline_);
        if (end == DecodeEnd::Stopped) return fail("the decode was stopped by a quit signal");
        if (end != DecodeEnd::Decoded) return fail("cannot start the decoder: no process");
        if (message.kind == DecoderMessage::Answered) answered_ = true;
    } while (message.kind == DecoderMessage::Answered);
    if (message.kind != DecoderMessage::Started) return fail("cannot start the decoder: no process");
    decoder_ = message.pid;
    return true;
}

DecodeEnd PendingDecode::Finish(DecodedPicture* out, std::string* error)
{
    auto fail = [&](DecodeEnd end, const std::string& why) {
        if (error != nullptr) *error = why;
        Close();
        return end;
    };
    if (channel_ < 0) return fail(DecodeEnd::Failed, "no decode was started");
    DecoderMessage message;
    message.kind = DecoderMessage::Answered;
    const DecodeEnd end = answered_ ? DecodeEnd::Decoded : NextMessage(channel_, &message, deadline_);
    if (end == DecodeEnd::Stopped) return fail(end, "the decode was stopped by a quit signal");
    if (end == DecodeEnd::TooSlow)
        return fail(end, "did not finish within " + SecondsText(bounds_.WallSeconds()) +
                             " s: the decoder was stopped or could not run");
    if (end != DecodeEnd::Decoded) return fail(end, "the decoder ended without a word");
    if (message.kind == DecoderMessage::Ended) {
        const int status = message.status;
        const std::string memory = MemoryText(bounds_.memoryBytes);
        if (status == -1) return fail(DecodeEnd::Failed, "cannot start the decoder: no process");
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF)
            return fail(DecodeEnd::TooSlow,
                        "took more than " + SecondsText(bounds_.seconds) + " s of processor time to decode");
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return fail(DecodeEnd::TooLarge, "the decoder was killed (the system was out of memory)");
        if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT))
            return fail(DecodeEnd::Stopped, "the decode was stopped by a quit signal");
        // a library that finds no memory left in its address space often
        // aborts or faults rather than say so
        if (WIFSIGNALED(status))
            return fail(DecodeEnd::Crashed, std::string("the decoder crashed (") + strsignal(WTERMSIG(status)) +
                                                "), perhaps out of the " + memory + " it may use");
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoAnswerWritten)
            return fail(DecodeEnd::Failed, "the decoder could not write its answer");
        // any other end before the answer: an error report (a sanitizer's) or an exit inside a library
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return fail(DecodeEnd::Crashed, "the decoder failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
        return fail(DecodeEnd::Failed, "the decoder ended without its answer");
    }
    if (message.kind != DecoderMessage::Answered) return fail(DecodeEnd::Failed, "the decoder's answer was damaged");

    // the decoder wrote its whole answer before it said so
    ResultHeader header;
    std::string reason;
    DecodedPicture picture;
    bool whole = ReadAllAt(answerFd_, &header, sizeof header, 0) && HeaderSane(header);
    if (whole) {
        reason.resize(header.reasonBytes);
        whole = ReadAllAt(answerFd_, reason.data(), reason.size(), static_cast<off_t>(sizeof header));
    }
    if (whole && header.end == static_cast<int32_t>(DecodeEnd::Decoded)) {
        picture.width = header.width;
        picture.height = header.height;
        picture.stride = header.stride;
        picture.bitsPerPixel = header.bitsPerPixel;
        picture.own = {header.ownWidth, header.ownHeight};
        picture.pixels.resize(static_cast<size_t>(header.stride) * static_cast<size_t>(header.height));
        whole = ReadAllAt(answerFd_, picture.pixels.data(), picture.pixels.size(),
                          static_cast<off_t>(sizeof header + reason.size()));
    }
    if (!whole) return fail(DecodeEnd::Failed, "the decoder's answer was damaged");
    if (header.end == static_cast<int32_t>(DecodeEnd::TooLarge))
        return fail(DecodeEnd::TooLarge, "needs more than " + MemoryText(bounds_.memoryBytes) + " to decode");
    if (header.end != static_cast<int32_t>(DecodeEnd::Decoded)) return fail(DecodeEnd::Failed, reason);
    Close();
    *out = std::move(picture);
    return DecodeEnd::Decoded;
}

DecodeEnd DecodePictureBounded(const void* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                               std::string* error, const DecodeBounds& bounds, RowForm form)
{
    PendingDecode decode;
    if (!decode.Start(bytes, length, wanted, bounds, error, form)) return DecodeEnd::Failed;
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
