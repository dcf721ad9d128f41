// Each Wayland output's picture through wlr-screencopy: the compositor says
// the buffer it wants, Tarvo hands it one in shared memory, and the copy comes
// back as RGBA rows, bottom row first, placed at the output's place.
#include "platform/ScreenCapture.h"

#include "platform/WaylandOutputs.h"
#include "platform/WlrProtocols.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>

namespace {

// A compositor draws the copy with its next frame; one that has not answered
// by then will not.
constexpr double kCopyDeadline = 5.0;


// The state of one output's copy, handed to the frame's listener as its data. It is finished once
// ready or failed is set. pixels starts as MAP_FAILED, the value mmap itself returns on failure,
// so the cleanup can tell whether there is anything to unmap.
struct OutputCopy {
    wl_shm* shm = nullptr;
    WaylandOutput* output = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_buffer* buffer = nullptr;
    void* pixels = MAP_FAILED;
    size_t size = 0;
    uint32_t format = 0, width = 0, height = 0, stride = 0;
    uint32_t flags = 0;
    bool ready = false;
    bool failed = false;
    const char* why = nullptr;
};

// Answers the compositor's description of the buffer it needs: checks it, makes shared memory of
// that size, wraps it in a wl_buffer and asks for the copy. Each early return after a refusal sets
// failed and why, so that the wait does not run on for this output.
void OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width, uint32_t height,
              uint32_t stride)
{
    auto* c = static_cast<OutputCopy*>(data);
    if (c->buffer != nullptr) return;  // the first format offered is taken
    if (!ScreenCopyFormatRead(format)) {
        c->failed = true;
        c->why = "the compositor copies the screen in a pixel format Tarvo does not read";
        return;
    }
    // Every accepted format takes 4 bytes a pixel, so a 1920-pixel row needs a stride of at least
    // 7680; a shorter one would make ToRgba read into the next row.
    if (width < 1 || height < 1 || stride < width * 4) {
        c->failed = true;
        c->why = "the compositor offered a copy of no size";
        return;
    }
    c->format = format;
    c->width = width;
    c->height = height;
    c->stride = stride;
    c->size = static_cast<size_t>(stride) * height;
    const int fd = memfd_create("tarvo-screen", MFD_CLOEXEC);
    // The file is empty until ftruncate gives it its size, which has to come before mmap, as
    // touching pages past a file's end raises SIGBUS.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(c->size)) != 0 ||
        (c->pixels = mmap(nullptr, c->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
        if (fd >= 0) close(fd);
        c->failed = true;
        c->why = "no shared memory for the copy of the screen";
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, static_cast<int32_t>(c->size));
    c->buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                          static_cast<int32_t>(stride), format);
    // The pool and the descriptor can go at once: the buffer keeps the pool's memory alive in the
    // compositor, and the mapping here outlives the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    wlr::Copy(frame, c->buffer);
}

void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) { static_cast<OutputCopy*>(data)->flags = flags; }
void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t)
{
    static_cast<OutputCopy*>(data)->ready = true;
}
// Keeps a reason that OnBuffer already gave, since it says more than this general one.
void OnFailed(void* data, zwlr_screencopy_frame_v1*)
{
    auto* c = static_cast<OutputCopy*>(data);
    c->failed = true;
    if (c->why == nullptr) c->why = "the compositor could not copy the screen";
}
// These events need no action, but they need a function: libwayland aborts when an event arrives
// for an empty listener slot.
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void OnBufferDone(void*, zwlr_screencopy_frame_v1*) {}

const wlr::ScreencopyFrameListener kFrameListener = {OnBuffer, OnFlags, OnReady, OnFailed,
                                                     OnDamage, OnDmabuf, OnBufferDone};

// Only for a copy that is ready, and before its pixels are unmapped.
CapturedScreen ToRgba(const OutputCopy& c)
{
    ScreenCopyLayout layout;
    layout.format = c.format;
    layout.width = c.width;
    layout.height = c.height;
    layout.stride = c.stride;
    layout.bottomFirst = (c.flags & wlr::kScreencopyYInvert) != 0;
    CapturedScreen shot = ScreenCopyToRgba(static_cast<const uint8_t*>(c.pixels), layout);
    shot.x = c.output->x;
    shot.y = c.output->y;
    return shot;
}

// A failed copy counts as answered, so one output's refusal does not hold up the others until the
// deadline.
bool AllAnswered(const std::vector<OutputCopy>& copies)
{
    for (const OutputCopy& c : copies)
        if (!c.ready && !c.failed) return false;
    return true;
}

}  // namespace

bool ScreenCopyFormatRead(uint32_t format)
{
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 || format == kXbgr8888 ||
           format == kAbgr8888;
}

CapturedScreen ScreenCopyToRgba(const uint8_t* bytes, const ScreenCopyLayout& layout)
{
    CapturedScreen shot;
    // An unreadable layout gives a picture of size 0 x 0 with no pixels.
    if (!ScreenCopyFormatRead(layout.format) || layout.stride < layout.width * 4) return shot;
    shot.width = static_cast<int>(layout.width);
    shot.height = static_cast<int>(layout.height);
    shot.rgba.resize(static_cast<size_t>(layout.width) * layout.height * 4);
    // wl_shm's formats name a 32-bit word, little-endian in memory: B, G, R, X
    // for XRGB, R, G, B, X for XBGR
    const bool redFirst = layout.format == kXbgr8888 || layout.format == kAbgr8888;
    // Output rows run bottom first, so a top-first source is read backwards: with height 3, y = 0
    // takes source row 2 and y = 2 takes row 0.
    for (uint32_t y = 0; y < layout.height; ++y) {
        const uint8_t* row =
            bytes + static_cast<size_t>(layout.bottomFirst ? y : layout.height - 1 - y) * layout.stride;
        uint8_t* out = &shot.rgba[static_cast<size_t>(y) * layout.width * 4];
        for (uint32_t x = 0; x < layout.width; ++x, row += 4, out += 4) {
            // An XRGB word 0x00112233 lies in memory as 33 22 11 00, so red, 0x11, is row[2].
            out[0] = redFirst ? row[0] : row[2];
            out[1] = row[1];
            out[2] = redFirst ? row[2] : row[0];
            out[3] = 255;  // a screen has nothing translucent
        }
    }
    return shot;
}

bool CaptureWaylandOutputs(std::vector<CapturedScreen>* shots, std::string* why)
{
    WaylandConnection wayland;
    if (!ConnectWayland(&wayland, why)) return false;
    bool ok = false;
    if (wayland.screencopy == nullptr || wayland.shm == nullptr) {
        *why = "the Wayland compositor offers no screen copy (wlr-screencopy)";
    } else if (wayland.outputs.empty()) {
        *why = "the Wayland compositor has no output";
    } else {
        // Sized once and never grown, because the listeners hold the addresses of its elements.
        std::vector<OutputCopy> copies(wayland.outputs.size());
        for (size_t i = 0; i < copies.size(); ++i) {
            copies[i].shm = wayland.shm;
            copies[i].output = wayland.outputs[i].get();
            copies[i].frame = wlr::CaptureOutput(wayland.screencopy, 0, copies[i].output->output);
            wlr::AddListener(copies[i].frame, &kFrameListener, &copies[i]);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kCopyDeadline);
        bool connected = true;
        // OnBuffer queues its copy request while events are dispatched, so each round flushes
        // before it waits. The 100 ms limit on poll lets a silent compositor be noticed: the
        // deadline is looked at again after each wait, about 50 times in 5 seconds.
        while (connected && !AllAnswered(copies) && std::chrono::steady_clock::now() < deadline) {
            wl_display_flush(wayland.display);
            pollfd fd = {wl_display_get_fd(wayland.display), POLLIN, 0};
            if (poll(&fd, 1, 100) > 0) connected = wl_display_dispatch(wayland.display) >= 0;
            else connected = wl_display_dispatch_pending(wayland.display) >= 0;
        }
        *why = "the Wayland compositor did not copy the screen in time";
        // Outputs that were copied are kept even when others failed. why is filled in either way,
        // so it means something only when the result is false.
        for (OutputCopy& c : copies) {
            if (c.ready) {
                shots->push_back(ToRgba(c));
            } else if (c.why != nullptr) {
                *why = c.why;
            }
            if (c.buffer != nullptr) wl_buffer_destroy(c.buffer);
            if (c.pixels != MAP_FAILED) munmap(c.pixels, c.size);
            wlr::Destroy(c.frame);
        }
        // Counts whatever shots holds, so it should come in empty.
        ok = !shots->empty();
    }
    // Comes after the loop above, as the buffers and frames belong to this connection and have to
    // be destroyed before it closes.
    DisconnectWayland(&wayland);
    return ok;
}
