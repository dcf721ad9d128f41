// The screen through xdg-desktop-portal's Screenshot call on the session
// bus, asked not to be interactive: the portal answers on a request object
// with the address of the picture it made, which is read and then removed,
// since it was made for this one request. A portal that asks the user first
// does not answer in time, and the request is closed.
#include "platform/ScreenCapture.h"

#include "platform/GioLibrary.h"
#include "platform/PictureCodec.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct PortalAnswer {
    bool answered = false;
    uint32_t response = 2;  // 0 done, 1 cancelled by the user, 2 ended otherwise
    std::string uri;
};

void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                gpointer data)
{
    const GioApi* gio = Gio();  // open: the subscription came from it
    auto* answer = static_cast<PortalAnswer*>(data);
    GVariant* results = nullptr;
    gio->variantGet(parameters, "(u@a{sv})", &answer->response, &results);
    const char* uri = nullptr;
    if (results != nullptr && gio->lookup(results, "uri", "&s", &uri) && uri != nullptr) answer->uri = uri;
    if (results != nullptr) gio->variantUnref(results);
    answer->answered = true;
}

// The request's object path the portal will answer on, from the bus name and token.
std::string RequestPath(const GioApi* gio, GDBusConnection* bus, const std::string& token)
{
    std::string sender = gio->uniqueName(bus) + 1;  // without the ':'
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

bool Fail(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

// The picture as OpenGL reads it: RGBA, bottom row first.
void ToCapture(const DecodedPicture& picture, CapturedScreen* out)
{
    out->x = 0;
    out->y = 0;
    out->width = picture.width;
    out->height = picture.height;
    out->rgba.assign(static_cast<size_t>(picture.width) * picture.height * 4, 255);
    const int bytes = picture.bitsPerPixel / 8;
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* row = &picture.pixels[static_cast<size_t>(picture.height - 1 - y) * picture.stride];
        uint8_t* to = &out->rgba[static_cast<size_t>(y) * picture.width * 4];
        for (int x = 0; x < picture.width; ++x, row += bytes, to += 4) {
            to[0] = row[0];
            to[1] = row[1];
            to[2] = row[2];
        }
    }
}

}  // namespace

bool CapturePortalScreenshot(CapturedScreen* out, std::string* why, double deadlineSeconds)
{
    std::string noGio;
    const GioApi* gio = Gio(&noGio);
    if (gio == nullptr) return Fail(why, "no desktop portal without GIO: " + noGio);
    GError* error = nullptr;
    GDBusConnection* bus = gio->busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        if (error != nullptr) gio->errorFree(error);
        return Fail(why, "no session bus to reach the desktop portal on");
    }
    // a context of its own: the signal is delivered here, whatever else of the
    // process runs a main loop
    GMainContext* context = gio->contextNew();
    gio->contextPush(context);
    const std::string token = "tarvo" + std::to_string(getpid());
    const std::string path = RequestPath(gio, bus, token);
    PortalAnswer answer;
    // subscribed before the call, so that no answer can come first; by the
    // path alone, which is this request's, since the portal's unique name is
    // what its signals carry
    const guint subscription =
        gio->signalSubscribe(bus, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
                             G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);
    GVariantBuilder options;
    gio->builderInit(&options, G_VARIANT_TYPE_VARDICT);
    gio->builderAdd(&options, "{sv}", "handle_token", gio->newString(token.c_str()));
    gio->builderAdd(&options, "{sv}", "interactive", gio->newBoolean(FALSE));
    GVariant* reply = gio->callSync(
        bus, kPortal, kPortalPath, "org.freedesktop.portal.Screenshot", "Screenshot",
        gio->variantNew("(sa{sv})", "", &options), VariantType("(o)"), G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(deadlineSeconds * 1000.0), nullptr, &error);
    bool ok = false;
    if (reply == nullptr) {
        *why = "the desktop portal offers no screenshot";
        if (error != nullptr) {
            gio->stripRemoteError(error);
            *why += std::string(" (") + error->message + ")";
            gio->errorFree(error);
        }
    } else {
        gio->variantUnref(reply);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
        while (!answer.answered && std::chrono::steady_clock::now() < deadline) {
            // a short nap between looks: the answer may take a frame of the compositor's
            if (!gio->contextIteration(context, FALSE)) gio->usleep(10000);
        }
        if (!answer.answered) {
            *why = "the desktop portal asks the user before it shows the screen";
            gio->callSync(bus, kPortal, path.c_str(), "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                          G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        } else if (answer.response != 0 || answer.uri.empty()) {
            *why = answer.response == 1 ? "the screenshot was refused" : "the desktop portal made no screenshot";
        } else {
            gchar* file = gio->filenameFromUri(answer.uri.c_str(), nullptr, nullptr);
            DecodedPicture picture;
            std::string problem;
            if (file == nullptr) {
                *why = "the desktop portal's screenshot is not a local file: " + answer.uri;
            } else if (!DecodePictureFile(file, SizeWanted(nullptr), &picture, &problem)) {
                *why = "the desktop portal's screenshot cannot be read: " + problem;
            } else {
                ToCapture(picture, out);
                ok = out->width > 0 && out->height > 0;
            }
            // made for this request alone: no one else will look at it
            if (file != nullptr) std::remove(file);
            gio->free(file);
        }
    }
    gio->signalUnsubscribe(bus, subscription);
    gio->contextPop(context);
    gio->contextUnref(context);
    gio->objectUnref(bus);
    return ok;
}
