// The registry of a Wayland connection: binds the compositor, shared memory,
// the layer shell, screencopy, fractional scale, the viewporter and the
// outputs with their xdg-output places.
#include "platform/WaylandOutputs.h"

#include "platform/WlrProtocols.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a WaylandConnection in step with what the compositor announces. ConnectWayland listens to
// the registry and makes two round trips: during the first, OnGlobal binds the interfaces it knows
// and adds a WaylandOutput per wl_output; during the second, the outputs' listeners fill in place,
// mode and scale. The compositor ends each set of output changes with a done event, on which this
// function marks the output described and tells the connection's outputDone, if set.
// OnGlobalRemove drops an unplugged output, and DisconnectWayland releases the rest.
void Done(WaylandOutput* o)
{
    o->described = true;
    WaylandConnection* c = o->connection;
    if (c->outputDone != nullptr) c->outputDone(c->user, o);
}

// Writes the place only while no xdg-output is attached. Once WatchPlace has attached one,
// OnLogicalPosition alone sets x and y, whichever event comes first.
void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t)
{
    auto* o = static_cast<WaylandOutput*>(data);
    if (o->xdgOutput != nullptr) return;  // xdg-output's place holds; many compositors send 0, 0 here
    o->x = x;
    o->y = y;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    auto* o = static_cast<WaylandOutput*>(data);
    // An output may report modes it is not using; only the current one's size is kept.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    o->modeWidth = width;
    o->modeHeight = height;
}

void OnOutputDone(void* data, wl_output*) { Done(static_cast<WaylandOutput*>(data)); }
void OnScale(void* data, wl_output*, int32_t factor) { static_cast<WaylandOutput*>(data)->scale = std::max(1, factor); }
void OnName(void*, wl_output*, const char*) {}
void OnDescription(void*, wl_output*, const char*) {}

// The order follows the protocol's events. OnGlobal binds up to version 4, which sends name and
// description, so those slots need functions even though they do nothing.
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnOutputDone, OnScale, OnName, OnDescription};

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
    auto* o = static_cast<WaylandOutput*>(data);
    o->x = x;
    o->y = y;
}
void OnLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnXdgDone(void*, zxdg_output_v1*) {}  // version 3 and later: wl_output's done closes the set
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

// Called from both sides, when an output appears and when the xdg-output manager does, as the
// registry promises no order. It does nothing until both exist, nor a second time for the same
// output.
void WatchPlace(WaylandConnection* c, WaylandOutput* o)
{
    if (c->xdgOutputs == nullptr || o->xdgOutput != nullptr) return;
    o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(c->xdgOutputs, o->output);
    zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o);
}

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted)
{
    // Asking for a version above the offered one is a protocol error that ends the connection, and
    // one above wanted could bring events the listeners have no slot for. Offered 3 and wanted 4
    // binds 3.
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* c = static_cast<WaylandConnection*>(data);
    const auto is = [&](const wl_interface& which) { return std::strcmp(interface, which.name) == 0; };
    // The null tests here and below keep the first global of each kind; binding another would
    // overwrite the pointer and lose the object. Outputs have no such test, as each one gets its
    // own record.
    if (is(wl_compositor_interface) && c->compositor == nullptr) {
        c->compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && c->shm == nullptr) {
        c->shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is(zwlr_layer_shell_v1_interface) && c->layerShell == nullptr) {
        c->layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (is(zwlr_screencopy_manager_v1_interface) && c->screencopy == nullptr) {
        // version 1: the frame says its buffer and the copy follows at once
        c->screencopy = Bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && c->fractionalScale == nullptr) {
        c->fractionalScale =
            Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(wp_viewporter_interface) && c->viewporter == nullptr) {
        c->viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (is(zxdg_output_manager_v1_interface) && c->xdgOutputs == nullptr) {
        c->xdgOutputs = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
        // Catches up on outputs announced before the manager; later ones are handled as they are
        // added.
        for (auto& o : c->outputs) WatchPlace(c, o.get());
    } else if (is(wl_output_interface)) {
        // Allocated on its own so that its address holds while the outputs vector grows: the
        // listeners keep it as their data.
        auto output = std::make_unique<WaylandOutput>();
        output->connection = c;
        output->globalName = name;
        output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        WatchPlace(c, output.get());
        c->outputs.push_back(std::move(output));
    }
}

// Destroys the protocol objects but not the record. wl_output_release tells the compositor, but
// exists only from version 3; on older ones the proxy can only be freed on this side.
void Release(WaylandOutput* o)
{
    if (o->xdgOutput != nullptr) zxdg_output_v1_destroy(o->xdgOutput);
    if (wl_output_get_version(o->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o->output);
    else
        wl_output_destroy(o->output);
}

// name may belong to any global, not just an output; when no output matches, nothing happens.
void OnGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* c = static_cast<WaylandConnection*>(data);
    for (auto it = c->outputs.begin(); it != c->outputs.end(); ++it) {
        if ((*it)->globalName != name) continue;
        // Called first, while the output and its protocol objects still exist, so the callback can
        // let go of what it holds on them. The pointer is dead once erase has run.
        if (c->outputGone != nullptr) c->outputGone(c->user, it->get());
        Release(it->get());
        c->outputs.erase(it);
        return;
    }
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

bool ConnectWayland(WaylandConnection* c, std::string* why)
{
    // Checked here because wl_display_connect falls back to a default socket name when the
    // variable is unset, which would connect to a compositor nobody named.
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (socket == nullptr || *socket == '\0') {
        *why = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
        return false;
    }
    c->display = wl_display_connect(nullptr);
    if (c->display == nullptr) {
        *why = std::string("cannot connect to the Wayland compositor \"") + socket + "\"";
        return false;
    }
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistryListener, c);
    // One round trip is not enough: the binds are sent while the first is being handled, so the
    // new objects' first events arrive only before the end of the second.
    wl_display_roundtrip(c->display);  // the globals
    wl_display_roundtrip(c->display);  // the outputs' descriptions and places
    return true;
}

// Does nothing without a display, so it may follow a failed ConnectWayland or an earlier call.
// outputGone is not called for the outputs released here.
void DisconnectWayland(WaylandConnection* c)
{
    if (c->display == nullptr) return;
    for (auto& o : c->outputs) Release(o.get());
    c->outputs.clear();
    if (c->layerShell != nullptr) wlr::DestroyLayerShell(c->layerShell);
    if (c->screencopy != nullptr) wlr::DestroyScreencopyManager(c->screencopy);
    if (c->fractionalScale != nullptr) wp_fractional_scale_manager_v1_destroy(c->fractionalScale);
    if (c->viewporter != nullptr) wp_viewporter_destroy(c->viewporter);
    if (c->xdgOutputs != nullptr) zxdg_output_manager_v1_destroy(c->xdgOutputs);
    if (c->shm != nullptr) wl_shm_destroy(c->shm);
    if (c->compositor != nullptr) wl_compositor_destroy(c->compositor);
    if (c->registry != nullptr) wl_registry_destroy(c->registry);
    // Last, because destroying each object above still uses the connection.
    wl_display_disconnect(c->display);
    c->display = nullptr;
}
