// The desktop portal's screenshot against a portal of the test's own on a
// private session bus (Debian's dbus-daemon): a picture it answers with
// becomes the capture and its file is removed; a refusal, a portal that
// never answers (one that would ask the user) and no portal at all each give
// no capture and say why.
#include "platform/PictureCodec.h"
#include "platform/ScreenCapture.h"
#include "support/TestSupport.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

enum class Behaviour { Answers, Refuses, Silent };

const char* const kScreenshotXml =
    "<node><interface name='org.freedesktop.portal.Screenshot'>"
    "<method name='Screenshot'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method></interface></node>";

// A portal with a Screenshot call only, served from a thread of its own.
class FakePortal {
public:
    FakePortal(const std::string& address, Behaviour behaviour, std::string picture)
        : behaviour_(behaviour), picture_(std::move(picture))
    {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        g_main_context_push_thread_default(context_);
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection_ != nullptr) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kScreenshotXml, nullptr);
            static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
            g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            GVariant* owned = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                nullptr, nullptr);
            ready_ = owned != nullptr;
            if (owned != nullptr) g_variant_unref(owned);
        }
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    ~FakePortal()
    {
        g_main_loop_quit(loop_);
        thread_.join();
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    bool ready_ = false;

private:
    static void OnCall(GDBusConnection* connection, const char* sender, const char*, const char*, const char*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<FakePortal*>(data);
        GVariant* options = nullptr;
        const char* parent = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
        const char* token = "none";
        g_variant_lookup(options, "handle_token", "&s", &token);
        std::string unique = sender + 1;
        for (char& c : unique)
            if (c == '.') c = '_';
        const std::string path = std::string("/org/freedesktop/portal/desktop/request/") + unique + "/" + token;
        g_variant_unref(options);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        if (self->behaviour_ == Behaviour::Silent) return;
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        uint32_t response = 1;
        if (self->behaviour_ == Behaviour::Answers) {
            response = 0;
            gchar* uri = g_filename_to_uri(self->picture_.c_str(), nullptr, nullptr);
            g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
            g_free(uri);
        }
        g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", response, &results), nullptr);
    }

    Behaviour behaviour_;
    std::string picture_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
};

class PortalScreenshot : public testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        daemon_ = fork();
        if (daemon_ == 0) {
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            const std::string listen = "--address=unix:dir=" + folder_.path();
            execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                  listen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        char text[512] = {};
        ssize_t got = 0;
        for (ssize_t n = 0; got < static_cast<ssize_t>(sizeof text) - 1 &&
                            (n = read(pipeFds[0], text + got, sizeof text - 1 - got)) > 0;) {
            got += n;
            if (std::string(text).find('\n') != std::string::npos) break;
        }
        close(pipeFds[0]);
        address_ = std::string(text, static_cast<size_t>(got));
        address_ = address_.substr(0, address_.find('\n'));
        ASSERT_FALSE(address_.empty()) << "dbus-daemon gave no address";
        const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (previous != nullptr) previousAddress_ = previous;
        hadAddress_ = previous != nullptr;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    void TearDown() override
    {
        if (hadAddress_)
            setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
    }

    TempDir folder_;
    std::string address_;

private:
    pid_t daemon_ = -1;
    std::string previousAddress_;
    bool hadAddress_ = false;
};

}  // namespace

TEST_F(PortalScreenshot, ThePicturePortalAnswersWithBecomesTheCaptureAndIsRemoved)
{
    // 4 x 2, the top row red, the bottom row blue: the capture is bottom row first
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {255, 0, 0});
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {0, 0, 255});
    const std::string picture = folder_.File("Screenshot.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(picture, rgb.data(), 4, 2, 12, 24, &error)) << error;
    FakePortal portal(address_, Behaviour::Answers, picture);
    ASSERT_TRUE(portal.ready_);

    CapturedScreen shot;
    std::string why;
    ASSERT_TRUE(CapturePortalScreenshot(&shot, &why, 10.0)) << why;
    ASSERT_EQ(shot.width, 4);
    ASSERT_EQ(shot.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(shot.rgba.begin(), shot.rgba.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(shot.rgba.end() - 4, shot.rgba.end()), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_NE(access(picture.c_str(), F_OK), 0) << "the portal's picture was left behind";
}

TEST_F(PortalScreenshot, NoCaptureAndAReasonWhereThePortalRefusesStaysSilentOrIsMissing)
{
    struct Case {
        const char* name;
        bool portal;
        Behaviour behaviour;
        const char* reason;
    };
    const Case cases[] = {
        {"refuses", true, Behaviour::Refuses, "refused"},
        {"never answers", true, Behaviour::Silent, "asks the user"},
        {"no portal", false, Behaviour::Silent, "offers no screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FakePortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakePortal>(address_, c.behaviour, std::string());
            ASSERT_TRUE(portal->ready_);
        }
        CapturedScreen shot;
        std::string why;
        EXPECT_FALSE(CapturePortalScreenshot(&shot, &why, 1.0));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(shot.width, 0);
    }
}
