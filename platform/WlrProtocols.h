// The client side of the two wlroots protocols Tarvo speaks, which Debian
// ships no description of: the layer shell (a surface on the desktop's
// background layer) and screencopy (a copy of an output's picture). The
// interface tables are written here from the protocols' published messages;
// each request is a thin call of wl_proxy_marshal_flags.
#pragma once

#include <wayland-client.h>

#include <cstdint>

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_screencopy_frame_v1;

extern const wl_interface zwlr_layer_shell_v1_interface;
extern const wl_interface zwlr_layer_surface_v1_interface;
extern const wl_interface zwlr_screencopy_manager_v1_interface;
extern const wl_interface zwlr_screencopy_frame_v1_interface;

namespace wlr {

constexpr uint32_t kLayerBackground = 0;
constexpr uint32_t kAnchorTop = 1, kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8;
constexpr uint32_t kAnchorAllEdges = kAnchorTop | kAnchorBottom | kAnchorLeft | kAnchorRight;
constexpr uint32_t kKeyboardNone = 0;
constexpr uint32_t kScreencopyYInvert = 1;  // the copy's rows run bottom first

struct LayerSurfaceListener {
    void (*configure)(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height);
    void (*closed)(void* data, zwlr_layer_surface_v1* surface);
};

struct ScreencopyFrameListener {
    void (*buffer)(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width, uint32_t height,
                   uint32_t stride);
    void (*flags)(void* data, zwlr_screencopy_frame_v1* frame, uint32_t flags);
    void (*ready)(void* data, zwlr_screencopy_frame_v1* frame, uint32_t secHi, uint32_t secLo, uint32_t nsec);
    void (*failed)(void* data, zwlr_screencopy_frame_v1* frame);
    // version 2 and 3 events: never sent to a version 1 object, filled in all the same
    void (*damage)(void* data, zwlr_screencopy_frame_v1* frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void (*linuxDmabuf)(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t w, uint32_t h);
    void (*bufferDone)(void* data, zwlr_screencopy_frame_v1* frame);
};

// The layer shell's requests.
zwlr_layer_surface_v1* GetLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output,
                                       uint32_t layer, const char* nameSpace);
void DestroyLayerShell(zwlr_layer_shell_v1* shell);

// A layer surface's requests and events.
void AddListener(zwlr_layer_surface_v1* surface, const LayerSurfaceListener* listener, void* data);
void SetSize(zwlr_layer_surface_v1* surface, uint32_t width, uint32_t height);
void SetAnchor(zwlr_layer_surface_v1* surface, uint32_t anchor);
void SetExclusiveZone(zwlr_layer_surface_v1* surface, int32_t zone);
void SetKeyboardInteractivity(zwlr_layer_surface_v1* surface, uint32_t interactivity);
void AckConfigure(zwlr_layer_surface_v1* surface, uint32_t serial);
void Destroy(zwlr_layer_surface_v1* surface);

// Screencopy's requests and events.
zwlr_screencopy_frame_v1* CaptureOutput(zwlr_screencopy_manager_v1* manager, int32_t overlayCursor,
                                        wl_output* output);
void DestroyScreencopyManager(zwlr_screencopy_manager_v1* manager);
void AddListener(zwlr_screencopy_frame_v1* frame, const ScreencopyFrameListener* listener, void* data);
void Copy(zwlr_screencopy_frame_v1* frame, wl_buffer* buffer);
void Destroy(zwlr_screencopy_frame_v1* frame);

}  // namespace wlr
