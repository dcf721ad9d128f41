// FileChooser.OpenFile with "directory" set, its Response signal received on
// a main context of the request's own, which Poll turns once a frame.
#include "platform/PortalChooser.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr int kCallTimeoutMs = 3000;  // a portal that is not there says so at once; one starting up gets this long

void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                gpointer data)
{
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    std::string uri;
    GVariant* uris = results != nullptr ? g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY) : nullptr;
    if (uris != nullptr) {
        gsize count = 0;
        const gchar** list = g_variant_get_strv(uris, &count);
        if (count > 0 && list[0] != nullptr) uri = list[0];
        g_free(list);
        g_variant_unref(uris);
    }
    if (results != nullptr) g_variant_unref(results);
    static_cast<PortalFolderChoice*>(data)->Answer(response, uri);
}

std::string RequestPath(GDBusConnection* bus, const std::string& token)
{
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

PortalFolderChoice::~PortalFolderChoice() { Close(); }

void PortalFolderChoice::Close()
{
    if (bus_ != nullptr && !request_.empty() && state_ == State::Waiting)
        g_dbus_connection_call_sync(bus_, kPortal, request_.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (bus_ != nullptr && subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    request_.clear();
    if (context_ != nullptr) g_main_context_unref(context_);
    context_ = nullptr;
    if (bus_ != nullptr) g_object_unref(bus_);
    bus_ = nullptr;
}

bool PortalFolderChoice::Start(const std::string& title, const std::string& startFolder)
{
    Close();
    state_ = State::Idle;
    // without a bus of its own the session has no portal (and GIO is not to start one)
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return false;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ == nullptr) return false;
    static std::atomic<unsigned> requests{0};
    const std::string token = "tarvo" + std::to_string(getpid()) + "f" + std::to_string(++requests);
    request_ = RequestPath(bus_, token);
    // subscribed before the call, so that no answer can come first
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, "org.freedesktop.portal.Request", "Response",
                                                       request_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       OnResponse, this, nullptr);
    g_main_context_pop_thread_default(context_);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (!startFolder.empty())
        g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(startFolder.c_str()));
    GVariant* reply = g_dbus_connection_call_sync(bus_, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser",
                                                  "OpenFile", g_variant_new("(ssa{sv})", "", title.c_str(), &options),
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, nullptr);
    if (reply == nullptr) {
        Close();
        return false;
    }
    g_variant_unref(reply);
    state_ = State::Waiting;
    return true;
}

void PortalFolderChoice::Answer(unsigned response, const std::string& uri)
{
    if (state_ != State::Waiting) return;
    folder_.clear();
    if (response == 0 && !uri.empty()) {
        gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (path != nullptr) folder_ = path;
        g_free(path);
    }
    state_ = response == 1 ? State::Cancelled : folder_.empty() ? State::Failed : State::Chosen;
}

PortalFolderChoice::State PortalFolderChoice::Poll()
{
    if (state_ == State::Idle) return state_;
    while (state_ == State::Waiting && context_ != nullptr && g_main_context_iteration(context_, FALSE)) {
    }
    if (state_ == State::Waiting) return state_;
    const State ended = state_;
    Close();
    state_ = State::Idle;
    return ended;
}
