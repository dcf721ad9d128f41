// The desktop portal's screenshot against a portal of the test's own on a
// private session bus (Debian's dbus-daemon): a picture it answers with
// becomes the capture and its file is removed; a refusal, a portal that
// never answers (one that would ask the user) and no portal at all each give
// no capture and say why.
#include "platform/PictureCodec.h"
#include "platform/ScreenCapture.h"
#include "support/FakePortal.h"
#include "support/TestSupport.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The fixture starts a private bus for each test, a fake portal with one of these behaviours goes
// on it, and CapturePortalScreenshot is called with a time limit. Answers sends response 0 with
// the picture's URI, Refuses sends response 1 with no results, and Silent accepts the request but
// never emits its signal. The portal is a local of the test body, so it is gone before TearDown
// ends the bus it is connected to.
enum class Behaviour { Answers, Refuses, Silent };

const char* const kScreenshotXml =
    "<node><interface name='org.freedesktop.portal.Screenshot'>"
    "<method name='Screenshot'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method></interface></node>";

// A portal with a Screenshot call only, answering as told.
std::unique_ptr<FakePortal> ScreenshotPortal(const std::string& address, Behaviour behaviour, std::string picture)
{
    // The lambda holds its own copies of behaviour and picture, so the handler depends on nothing
    // that belongs to the caller.
    return std::make_unique<FakePortal>(
        address, kScreenshotXml,
        [behaviour, picture](GDBusConnection* connection, const char* sender, const char*, GVariant* parameters,
                             GDBusMethodInvocation* invocation) {
            GVariant* options = nullptr;
            const char* parent = nullptr;
            // The format has to match the whole tuple, so the parent is unpacked although it is
            // not used. Only options comes with a reference to release.
            g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
            const std::string path = FakePortal::RequestPath(sender, options);
            g_variant_unref(options);
            // Sent for Silent too: the capture then holds an accepted request and waits for a
            // signal, which is a different path from a call that fails.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            if (behaviour == Behaviour::Silent) return;
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
            // Response 1 with an empty dictionary is the refusal; only Answers changes either of
            // them.
            uint32_t response = 1;
            if (behaviour == Behaviour::Answers) {
                response = 0;
                // g_filename_to_uri needs an absolute path and returns null for a relative one.
                // The variant copies the string, so it can be freed right after.
                gchar* uri = g_filename_to_uri(picture.c_str(), nullptr, nullptr);
                g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
                g_free(uri);
            }
            g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request",
                                          "Response", g_variant_new("(ua{sv})", response, &results), nullptr);
        });
}

class PortalScreenshot : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT here keeps the test body from running, but TearDown still
        // runs, then perhaps with bus_ null, which reset accepts.
        if (!SessionBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
        bus_ = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon gave no address";
        address_ = bus_->address();
    }
    void TearDown() override { bus_.reset(); }

    TempDir folder_;
    std::string address_;

private:
    std::unique_ptr<SessionBus> bus_;
};

}  // namespace

TEST_F(PortalScreenshot, ThePicturePortalAnswersWithBecomesTheCaptureAndIsRemoved)
{
    // 4 x 2, the top row red, the bottom row blue: the capture is bottom row first
    std::vector<unsigned char> rgb;
    // Each row is 4 pixels of 3 bytes, 12 bytes in all, with nothing between the rows.
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {255, 0, 0});
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {0, 0, 255});
    const std::string picture = folder_.File("Screenshot.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(picture, rgb.data(), 4, 2, 12, 24, &error)) << error;
    const auto portal = ScreenshotPortal(address_, Behaviour::Answers, picture);
    ASSERT_TRUE(portal->ready());

    CapturedScreen shot;
    std::string why;
    ASSERT_TRUE(CapturePortalScreenshot(&shot, &why, 10.0)) << why;
    ASSERT_EQ(shot.width, 4);
    ASSERT_EQ(shot.height, 2);
    // The first four bytes are the bottom row's first pixel, blue, and the last four the top row's
    // last pixel, red. The file holds the top row first, so a capture that did not turn the rows
    // round would have the two swapped. Alpha is 255 although the picture was written from three
    // channels.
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
    // The reason is only a part of the message that has to occur in it. In the last case no portal
    // is made, so its behaviour has no effect.
    const Case cases[] = {
        {"refuses", true, Behaviour::Refuses, "refused"},
        {"never answers", true, Behaviour::Silent, "asks the user"},
        {"no portal", false, Behaviour::Silent, "offers no screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the if so that the portal lives until the end of the case, through the
        // whole capture.
        std::unique_ptr<FakePortal> portal;
        if (c.portal) {
            portal = ScreenshotPortal(address_, c.behaviour, std::string());
            ASSERT_TRUE(portal->ready());
        }
        CapturedScreen shot;
        std::string why;
        // The limit is shorter than in the test above because the silent portal uses it up in
        // full.
        EXPECT_FALSE(CapturePortalScreenshot(&shot, &why, 1.0));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // A failed capture leaves the width at 0, so the result shows by itself that there is no
        // picture.
        EXPECT_EQ(shot.width, 0);
    }
}
