// One connection to a Wayland compositor with the globals Tarvo binds and
// its outputs as they come and go, each with its place in the compositor's
// layout, its scale and its current mode. The wallpaper's surfaces and the
// screen capture both stand on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

struct WaylandConnection;

struct WaylandOutput {
    WaylandConnection* connection = nullptr;
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    int32_t scale = 1;       // the compositor's whole scale of the output
    int32_t x = 0, y = 0;    // its place in the layout, in logical units
    int32_t modeWidth = 0;   // its current mode in pixels
    int32_t modeHeight = 0;
    bool described = false;  // its first "done" came
    void* user = nullptr;    // what the user of the connection keeps for it
};

struct WaylandConnection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> outputs;
    // Told when an output's description is complete (again) and just before
    // a removed output's record goes; may be null.
    void (*outputDone)(void* user, WaylandOutput* output) = nullptr;
    void (*outputGone)(void* user, WaylandOutput* output) = nullptr;
    void* user = nullptr;
};

// Connects to $WAYLAND_DISPLAY and waits until every output is described.
// False, with the reason, where there is no Wayland compositor.
bool ConnectWayland(WaylandConnection* connection, std::string* why);
void DisconnectWayland(WaylandConnection* connection);
