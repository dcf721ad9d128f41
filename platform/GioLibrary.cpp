// libgio opened late, and the functions the portal's callers take from it
// (GLib's and GObject's come with it, as its own dependencies).
#include "platform/GioLibrary.h"

#include "platform/LateLibrary.h"

namespace {
// The soname with its major version is the name installed for running programs; the bare .so link
// usually comes with development packages, so asking for that would miss GIO on most desktops.
constexpr const char* kGioLibrary = "libgio-2.0.so.0";
}  // namespace

// LoadOnce is given a loader that fills a GioApi and answers whether the library opened and every
// function in the list was found. Callers test the returned pointer once and need not check single
// members.
const GioApi* Gio(std::string* error)
{
    return LoadOnce<GioApi>(
        [](GioApi* api, std::string* failure) {
            void* library = OpenLateLibrary(kGioLibrary, failure);
            // The auto** parameter keeps each member's own function type, taken by decltype in
            // GioApi, so no cast is written at the uses.
            const auto bind = [&](const char* name, auto** out) {
                return Bind(library, kGioLibrary, name, out, failure);
            };
            // The chain stops at the first name that is not found, and the null test comes first
            // so that nothing is looked up in a library that did not open. A member added to
            // GioApi needs its bind here too: without one it stays null although loading succeeds.
            return library != nullptr && bind("g_bus_get_sync", &api->busGetSync) &&
                   bind("g_dbus_connection_get_unique_name", &api->uniqueName) &&
                   bind("g_dbus_connection_signal_subscribe", &api->signalSubscribe) &&
                   bind("g_dbus_connection_signal_unsubscribe", &api->signalUnsubscribe) &&
                   bind("g_dbus_connection_call_sync", &api->callSync) &&
                   bind("g_dbus_error_strip_remote_error", &api->stripRemoteError) &&
                   bind("g_error_free", &api->errorFree) && bind("g_main_context_new", &api->contextNew) &&
                   bind("g_main_context_push_thread_default", &api->contextPush) &&
                   bind("g_main_context_pop_thread_default", &api->contextPop) &&
                   bind("g_main_context_iteration", &api->contextIteration) &&
                   bind("g_main_context_unref", &api->contextUnref) &&
                   bind("g_variant_builder_init", &api->builderInit) &&
                   bind("g_variant_builder_add", &api->builderAdd) && bind("g_variant_new", &api->variantNew) &&
                   bind("g_variant_new_string", &api->newString) && bind("g_variant_new_boolean", &api->newBoolean) &&
                   bind("g_variant_new_bytestring", &api->newBytestring) && bind("g_variant_get", &api->variantGet) &&
                   bind("g_variant_get_strv", &api->getStrv) && bind("g_variant_lookup", &api->lookup) &&
                   bind("g_variant_lookup_value", &api->lookupValue) &&
                   bind("g_variant_unref", &api->variantUnref) &&
                   bind("g_filename_from_uri", &api->filenameFromUri) && bind("g_free", &api->free) &&
                   bind("g_usleep", &api->usleep) && bind("g_object_unref", &api->objectUnref);
        },
        error);
}
