// The desktop's folder dialog through a portal of the test's own on a private
// session bus: the folder it answers with is the choice, a cancel chooses
// nothing, the request asks for a folder and names where to start, and with
// no portal or no session bus Start says so at once, for the window's own
// chooser to take over.
#include "platform/PortalChooser.h"
#include "support/FakePortal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Each case sets up a fake FileChooser, starts a folder choice against it and polls until the
// state is no longer Waiting. The fake's handler notes the request in an Asked, replies with the
// request's path and then emits Response on that path, which is where the choice gets its answer.
// The Asked belongs to the test and the handler holds a bare pointer to it, so it has to be
// declared before the portal and outlive it. The last test puts no fake on the bus and expects
// Start itself to return false.
const char* const kFileChooserXml =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method></interface></node>";

// The handler writes these and the test reads them, both with lock held, so it does not matter
// which thread the handler runs on.
struct Asked {
    std::mutex lock;
    bool directory = false;
    std::string start;
    std::string title;
};

// A FileChooser that answers every OpenFile with response and, for 0, the folder's URI.
std::unique_ptr<FakePortal> ChooserPortal(const std::string& address, uint32_t response, std::string folder,
                                          Asked* asked)
{
    return std::make_unique<FakePortal>(
        address, kFileChooserXml,
        [response, folder, asked](GDBusConnection* connection, const char* sender, const char*, GVariant* parameters,
                                  GDBusMethodInvocation* invocation) {
            const char* parent = nullptr;
            const char* title = nullptr;
            GVariant* options = nullptr;
            // "&s" borrows the strings from parameters, while "@a{sv}" hands over a reference of
            // its own to options, which is why options alone is released below.
            g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
            {
                std::lock_guard<std::mutex> hold(asked->lock);
                asked->title = title;
                gboolean directory = FALSE;
                // The lookup fails on a missing key and on a value that is not a boolean, so both
                // count as not asking for a folder.
                asked->directory = g_variant_lookup(options, "directory", "b", &directory) && directory;
                const char* start = nullptr;
                // "^&ay" reads the byte string as a C string that still lies inside options, so it
                // is copied before options is released.
                if (g_variant_lookup(options, "current_folder", "^&ay", &start) && start != nullptr) asked->start = start;
            }
            const std::string path = FakePortal::RequestPath(sender, options);
            g_variant_unref(options);
            // The call returns only the request's path; the choice itself follows as a signal, so
            // this reply goes out first.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
            if (response == 0) {
                // The URI form escapes the space: "Urlaub 2026" travels as "Urlaub%202026", and
                // the choice has to decode it to match the plain path expected below.
                gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
                const gchar* uris[] = {uri, nullptr};
                g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
                g_free(uri);
            }
            // Building the tuple uses up results, which is an empty dictionary for any response
            // but 0. The signal is addressed to the caller alone.
            g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request",
                                          "Response", g_variant_new("(ua{sv})", response, &results), nullptr);
        });
}

// Frames until the dialog has closed, or a minute.
PortalFolderChoice::State Settle(PortalFolderChoice* choice)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    PortalFolderChoice::State state = choice->Poll();
    // At the time limit the state returned is still Waiting, so a lost answer fails the caller's
    // comparison instead of hanging the run.
    while (state == PortalFolderChoice::State::Waiting && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = choice->Poll();
    }
    return state;
}

}  // namespace

TEST(PortalChooser, TheDesktopsDialogChoosesTheFolderOrNothing)
{
    if (!SessionBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
    const SessionBus bus;
    ASSERT_FALSE(bus.address().empty());
    const struct {
        uint32_t response;
        PortalFolderChoice::State state;
    } cases[] = {
        {0, PortalFolderChoice::State::Chosen},
        {1, PortalFolderChoice::State::Cancelled},
        {2, PortalFolderChoice::State::Failed},
    };
    for (const auto& c : cases) {
        Asked asked;
        const auto portal = ChooserPortal(bus.address(), c.response, "/home/someone/Bilder/Urlaub 2026", &asked);
        // Start gives up at once when no portal answers, so the fake must be ready before it is
        // called.
        ASSERT_TRUE(portal->ready());
        PortalFolderChoice choice;
        ASSERT_TRUE(choice.Start("Choose a picture folder", "/usr/share/backgrounds"));
        EXPECT_EQ(Settle(&choice), c.state) << c.response;
        if (c.state == PortalFolderChoice::State::Chosen) {
            EXPECT_EQ(choice.folder(), "/home/someone/Bilder/Urlaub 2026");
        }
        EXPECT_EQ(choice.Poll(), PortalFolderChoice::State::Idle) << "an answer is given once";
        // Declared after portal and choice, so the lock is released before either of them is
        // destroyed.
        std::lock_guard<std::mutex> hold(asked.lock);
        EXPECT_TRUE(asked.directory) << "a folder, not a file";
        EXPECT_EQ(asked.start, "/usr/share/backgrounds");
        EXPECT_EQ(asked.title, "Choose a picture folder");
    }
}

TEST(PortalChooser, WithoutAPortalTheWindowsOwnChooserTakesOver)
{
    if (!SessionBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
    {
        const SessionBus bus;  // a bus, but nothing on it answers for the portal
        PortalFolderChoice choice;
        EXPECT_FALSE(choice.Start("Choose", "/"));
        EXPECT_EQ(choice.Poll(), PortalFolderChoice::State::Idle);
    }
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because the pointer from getenv may not survive the change of the
    // variable; afterwards previous only tells whether it was set.
    const std::string kept = previous != nullptr ? previous : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    PortalFolderChoice choice;
    // An EXPECT and not an ASSERT, so that a failure still reaches the line that restores the
    // variable.
    EXPECT_FALSE(choice.Start("Choose", "/")) << "no session bus";
    if (previous != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
}
