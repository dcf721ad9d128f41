// The GLib and GIO functions the desktop portal's callers use, from libgio
// opened at the first call rather than linked: GLib, GObject and GIO with
// the libraries they need are 2 MB resident in a run that never asks a portal.
#pragma once

#include <gio/gio.h>

#include <string>

struct GioApi {
    decltype(&g_bus_get_sync) busGetSync = nullptr;
    decltype(&g_dbus_connection_get_unique_name) uniqueName = nullptr;
    decltype(&g_dbus_connection_signal_subscribe) signalSubscribe = nullptr;
    decltype(&g_dbus_connection_signal_unsubscribe) signalUnsubscribe = nullptr;
    decltype(&g_dbus_connection_call_sync) callSync = nullptr;
    decltype(&g_dbus_error_strip_remote_error) stripRemoteError = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_main_context_new) contextNew = nullptr;
    decltype(&g_main_context_push_thread_default) contextPush = nullptr;
    decltype(&g_main_context_pop_thread_default) contextPop = nullptr;
    decltype(&g_main_context_iteration) contextIteration = nullptr;
    decltype(&g_main_context_unref) contextUnref = nullptr;
    decltype(&g_variant_builder_init) builderInit = nullptr;
    decltype(&g_variant_builder_add) builderAdd = nullptr;
    decltype(&g_variant_new) variantNew = nullptr;
    decltype(&g_variant_new_string) newString = nullptr;
    decltype(&g_variant_new_boolean) newBoolean = nullptr;
    decltype(&g_variant_new_bytestring) newBytestring = nullptr;
    decltype(&g_variant_get) variantGet = nullptr;
    decltype(&g_variant_get_strv) getStrv = nullptr;
    decltype(&g_variant_lookup) lookup = nullptr;
    decltype(&g_variant_lookup_value) lookupValue = nullptr;
    decltype(&g_variant_unref) variantUnref = nullptr;
    decltype(&g_filename_from_uri) filenameFromUri = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_usleep) usleep = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
};

// Opened and bound once for the process; null with *error saying why when
// GIO cannot be had (the caller then has no portal).
const GioApi* Gio(std::string* error = nullptr);

// A GVariant type by its type string, as G_VARIANT_TYPE gives it without
// GLib's checking call, which would link GLib.
inline const GVariantType* VariantType(const char* typeString)
{
    return reinterpret_cast<const GVariantType*>(typeString);
}
