// Interface tables and requests of wlr-layer-shell (version 1 to 4 messages)
// and wlr-screencopy (version 1 to 3 messages), in the protocols' own order:
// a request's number is its place in the table.
#include "platform/WlrProtocols.h"

namespace {

// Interfaces of each message's object and new_id arguments, one slot per argument.
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The slots match the letters of "no?ous" one for one: the new layer surface, the wl_surface, the
// output, then null for the number and the string. The tables at the end of the file can be
// pointed to here because the header declares them extern.
const wl_interface* const kGetLayerSurfaceTypes[] = {&zwlr_layer_surface_v1_interface, &wl_surface_interface,
                                                     &wl_output_interface, nullptr, nullptr};
const wl_interface* const kGetPopupTypes[] = {nullptr};  // an xdg_popup, which Tarvo never makes
// The null in the middle is the "i" of "nio"; leaving it out would move the output's type onto the
// cursor argument.
const wl_interface* const kCaptureOutputTypes[] = {&zwlr_screencopy_frame_v1_interface, nullptr,
                                                   &wl_output_interface};
const wl_interface* const kCaptureRegionTypes[] = {&zwlr_screencopy_frame_v1_interface, nullptr,
                                                   &wl_output_interface, nullptr, nullptr, nullptr, nullptr};
const wl_interface* const kCopyTypes[] = {&wl_buffer_interface};

// In a signature a leading digit is the version that brought the message in, and "?" lets the
// object after it be null. So get_layer_surface takes a null output, and destroy has no arguments
// but needs version 3.
const wl_message kLayerShellRequests[] = {
    {"get_layer_surface", "no?ous", const_cast<const wl_interface**>(kGetLayerSurfaceTypes)},
    {"destroy", "3", const_cast<const wl_interface**>(kNoTypes)},
};

// The opcodes passed to Send below are places in this table, so entries without a wrapper must
// stay. With set_margin taken out, opcode 4 would name get_popup instead of
// set_keyboard_interactivity.
const wl_message kLayerSurfaceRequests[] = {
    {"set_size", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"set_anchor", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"set_exclusive_zone", "i", const_cast<const wl_interface**>(kNoTypes)},
    {"set_margin", "iiii", const_cast<const wl_interface**>(kNoTypes)},
    {"set_keyboard_interactivity", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"get_popup", "o", const_cast<const wl_interface**>(kGetPopupTypes)},
    {"ack_configure", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
    {"set_layer", "2u", const_cast<const wl_interface**>(kNoTypes)},
};
// libwayland calls the listener's function at the event's place in this table, so the order must
// be that of LayerSurfaceListener's fields, and each signature must fit that function's arguments
// after data and surface.
const wl_message kLayerSurfaceEvents[] = {
    {"configure", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"closed", "", const_cast<const wl_interface**>(kNoTypes)},
};

// capture_output_region has no wrapper here, but it keeps destroy at opcode 2.
const wl_message kScreencopyManagerRequests[] = {
    {"capture_output", "nio", const_cast<const wl_interface**>(kCaptureOutputTypes)},
    {"capture_output_region", "nioiiii", const_cast<const wl_interface**>(kCaptureRegionTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};

const wl_message kScreencopyFrameRequests[] = {
    {"copy", "o", const_cast<const wl_interface**>(kCopyTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
    {"copy_with_damage", "2o", const_cast<const wl_interface**>(kCopyTypes)},
};
// Same order as the fields of ScreencopyFrameListener; moving one without the other would call the
// wrong function with the wrong arguments.
const wl_message kScreencopyFrameEvents[] = {
    {"buffer", "uuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"flags", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"ready", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"failed", "", const_cast<const wl_interface**>(kNoTypes)},
    {"damage", "2uuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"linux_dmabuf", "3uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"buffer_done", "3", const_cast<const wl_interface**>(kNoTypes)},
};

// Takes the length from the array's type, so a table and its count cannot drift apart:
// kLayerSurfaceRequests gives 9. A plain pointer does not compile.
template <size_t N>
constexpr int Count(const wl_message (&)[N])
{
    return static_cast<int>(N);
}

wl_proxy* Proxy(void* object) { return static_cast<wl_proxy*>(object); }

// A request with no new object; destroying ones end the proxy too.
template <typename... Args>
void Send(void* object, uint32_t opcode, uint32_t flags, Args... args)
{
    // The null interface says that no object is created. The arguments travel as C varargs,
    // unchecked by the compiler, so their number and types must fit the signature at this opcode.
    wl_proxy_marshal_flags(Proxy(object), opcode, nullptr, wl_proxy_get_version(Proxy(object)), flags, args...);
}

}  // namespace

// The 4 is the highest version the messages above describe. The shell has no events, hence the
// zero count and null table.
const wl_interface zwlr_layer_shell_v1_interface = {
    "zwlr_layer_shell_v1", 4, Count(kLayerShellRequests), kLayerShellRequests, 0, nullptr};
const wl_interface zwlr_layer_surface_v1_interface = {
    "zwlr_layer_surface_v1", 4,  Count(kLayerSurfaceRequests), kLayerSurfaceRequests,
    Count(kLayerSurfaceEvents), kLayerSurfaceEvents};
const wl_interface zwlr_screencopy_manager_v1_interface = {
    "zwlr_screencopy_manager_v1", 3, Count(kScreencopyManagerRequests), kScreencopyManagerRequests, 0, nullptr};
const wl_interface zwlr_screencopy_frame_v1_interface = {
    "zwlr_screencopy_frame_v1", 3,  Count(kScreencopyFrameRequests), kScreencopyFrameRequests,
    Count(kScreencopyFrameEvents), kScreencopyFrameEvents};

namespace wlr {

zwlr_layer_surface_v1* GetLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output,
                                       uint32_t layer, const char* nameSpace)
{
    // The null after the flags holds the place of the new object's id, which libwayland fills in;
    // the remaining arguments follow "no?ous". The new proxy takes the shell's version.
    wl_proxy* made = wl_proxy_marshal_flags(Proxy(shell), 0, &zwlr_layer_surface_v1_interface,
                                            wl_proxy_get_version(Proxy(shell)), 0, nullptr, surface, output, layer,
                                            nameSpace);
    return reinterpret_cast<zwlr_layer_surface_v1*>(made);
}

void DestroyLayerShell(zwlr_layer_shell_v1* shell)
{
    // the destroy request came in version 3; before it the proxy alone goes
    if (wl_proxy_get_version(Proxy(shell)) >= 3)
        Send(shell, 1, WL_MARSHAL_FLAG_DESTROY);
    else
        wl_proxy_destroy(Proxy(shell));
}

void AddListener(zwlr_layer_surface_v1* surface, const LayerSurfaceListener* listener, void* data)
{
    // libwayland sees a listener as a bare array of function pointers and keeps the pointer
    // without copying, so the listener must live as long as the proxy.
    wl_proxy_add_listener(Proxy(surface), reinterpret_cast<void (**)(void)>(const_cast<LayerSurfaceListener*>(listener)),
                          data);
}

void SetSize(zwlr_layer_surface_v1* surface, uint32_t width, uint32_t height) { Send(surface, 0, 0, width, height); }
// The edges are bits to be combined: all four give 1 | 2 | 4 | 8 = 15.
void SetAnchor(zwlr_layer_surface_v1* surface, uint32_t anchor) { Send(surface, 1, 0, anchor); }
void SetExclusiveZone(zwlr_layer_surface_v1* surface, int32_t zone) { Send(surface, 2, 0, zone); }
void SetKeyboardInteractivity(zwlr_layer_surface_v1* surface, uint32_t interactivity)
{
    // Opcode 4, as set_margin holds 3.
    Send(surface, 4, 0, interactivity);
}
// The serial is the one the configure event delivered.
void AckConfigure(zwlr_layer_surface_v1* surface, uint32_t serial) { Send(surface, 6, 0, serial); }
// The flag frees the proxy along with sending the request, so the pointer is dead afterwards.
// Opcode 7 is not the table's last: set_layer follows it.
void Destroy(zwlr_layer_surface_v1* surface) { Send(surface, 7, WL_MARSHAL_FLAG_DESTROY); }

zwlr_screencopy_frame_v1* CaptureOutput(zwlr_screencopy_manager_v1* manager, int32_t overlayCursor,
                                        wl_output* output)
{
    // As in GetLayerSurface, the null stands for the new id, here the "n" of "nio".
    wl_proxy* made = wl_proxy_marshal_flags(Proxy(manager), 0, &zwlr_screencopy_frame_v1_interface,
                                            wl_proxy_get_version(Proxy(manager)), 0, nullptr, overlayCursor, output);
    return reinterpret_cast<zwlr_screencopy_frame_v1*>(made);
}

void DestroyScreencopyManager(zwlr_screencopy_manager_v1* manager) { Send(manager, 2, WL_MARSHAL_FLAG_DESTROY); }

void AddListener(zwlr_screencopy_frame_v1* frame, const ScreencopyFrameListener* listener, void* data)
{
    // Every field must be set: libwayland aborts when an event arrives whose function is null.
    wl_proxy_add_listener(Proxy(frame), reinterpret_cast<void (**)(void)>(const_cast<ScreencopyFrameListener*>(listener)),
                          data);
}

// Only queues the request; the outcome comes later as the ready or failed event, so the buffer
// must stay alive until then.
void Copy(zwlr_screencopy_frame_v1* frame, wl_buffer* buffer) { Send(frame, 0, 0, buffer); }
void Destroy(zwlr_screencopy_frame_v1* frame) { Send(frame, 1, WL_MARSHAL_FLAG_DESTROY); }

}  // namespace wlr
