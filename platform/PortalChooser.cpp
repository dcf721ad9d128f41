// FileChooser.OpenFile with "directory" set, its Response signal received on
// a main context of the request's own, which Poll turns once a frame.
#include "platform/PortalChooser.h"

#include "platform/GioLibrary.h"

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
    const GioApi* gio = Gio();  // open: the subscription came from it
    guint32 response = 2;
    GVariant* results = nullptr;
    gio->variantGet(parameters, "(u@a{sv})", &response, &results);
    std::string uri;
    GVariant* uris = results != nullptr ? gio->lookupValue(results, "uris", G_VARIANT_TYPE_STRING_ARRAY) : nullptr;
    if (uris != nullptr) {
        gsize count = 0;
        const gchar** list = gio->getStrv(uris, &count);
        if (count > 0 && list[0] != nullptr) uri = list[0];
        gio->free(list);
        gio->variantUnref(uris);
    }
    if (results != nullptr) gio->variantUnref(results);
    static_cast<PortalFolderChoice*>(data)->Answer(response, uri);
}

std::string RequestPath(const GioApi* gio, GDBusConnection* bus, const std::string& token)
{
    std::string sender = gio->uniqueName(bus) + 1;  // without the ':'
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

PortalFolderChoice::~PortalFolderChoice() { Close(); }

void PortalFolderChoice::Close()
{
    // nothing of GIO's is held unless a request was started, which opened it
    const GioApi* gio = bus_ != nullptr || context_ != nullptr ? Gio() : nullptr;
    if (gio == nullptr) {
        subscription_ = 0;
        request_.clear();
        return;
    }
    if (bus_ != nullptr && !request_.empty() && state_ == State::Waiting)
        gio->callSync(bus_, kPortal, request_.c_str(), "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (bus_ != nullptr && subscription_ != 0) gio->signalUnsubscribe(bus_, subscription_);
    subscription_ = 0;
    request_.clear();
    if (context_ != nullptr) gio->contextUnref(context_);
    context_ = nullptr;
    if (bus_ != nullptr) gio->objectUnref(bus_);
    bus_ = nullptr;
}

bool PortalFolderChoice::Start(const std::string& title, const std::string& startFolder)
{
    Close();
    state_ = State::Idle;
    // without a bus of its own the session has no portal (and GIO is not to start one)
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return false;
    const GioApi* gio = Gio();
    if (gio == nullptr) return false;
    bus_ = gio->busGetSync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ == nullptr) return false;
    static std::atomic<unsigned> requests{0};
    const std::string token = "tarvo" + std::to_string(getpid()) + "f" + std::to_string(++requests);
    request_ = RequestPath(gio, bus_, token);
    // subscribed before the call, so that no answer can come first
    context_ = gio->contextNew();
    gio->contextPush(context_);
    subscription_ = gio->signalSubscribe(bus_, nullptr, "org.freedesktop.portal.Request", "Response",
                                         request_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, this,
                                         nullptr);
    gio->contextPop(context_);
    GVariantBuilder options;
    gio->builderInit(&options, G_VARIANT_TYPE_VARDICT);
    gio->builderAdd(&options, "{sv}", "handle_token", gio->newString(token.c_str()));
    gio->builderAdd(&options, "{sv}", "directory", gio->newBoolean(TRUE));
    gio->builderAdd(&options, "{sv}", "modal", gio->newBoolean(TRUE));
    if (!startFolder.empty())
        gio->builderAdd(&options, "{sv}", "current_folder", gio->newBytestring(startFolder.c_str()));
    GVariant* reply = gio->callSync(bus_, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
                                    gio->variantNew("(ssa{sv})", "", title.c_str(), &options), VariantType("(o)"),
                                    G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) {
        Close();
        return false;
    }
    gio->variantUnref(reply);
    state_ = State::Waiting;
    return true;
}

void PortalFolderChoice::Answer(unsigned response, const std::string& uri)
{
    if (state_ != State::Waiting) return;
    folder_.clear();
    if (response == 0 && !uri.empty()) {
        const GioApi* gio = Gio();  // open: the answer came through it
        gchar* path = gio->filenameFromUri(uri.c_str(), nullptr, nullptr);
        if (path != nullptr) folder_ = path;
        gio->free(path);
    }
    state_ = response == 1 ? State::Cancelled : folder_.empty() ? State::Failed : State::Chosen;
}

PortalFolderChoice::State PortalFolderChoice::Poll()
{
    if (state_ == State::Idle) return state_;
    const GioApi* gio = Gio();  // open: a request is under way
    while (state_ == State::Waiting && context_ != nullptr && gio->contextIteration(context_, FALSE)) {
    }
    if (state_ == State::Waiting) return state_;
    const State ended = state_;
    Close();
    state_ = State::Idle;
    return ended;
}
