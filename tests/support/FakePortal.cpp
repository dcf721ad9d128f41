// The private bus from dbus-daemon --print-address; the portal's object is
// registered on a connection of its own and served by a main loop on a thread.
#include "support/FakePortal.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// Starts a throwaway D-Bus daemon and answers portal calls on it. SessionBus forks the daemon,
// reads its address from a pipe and puts it in the environment; FakePortal takes an address,
// exports one object there and claims the portal's bus name. Incoming calls then reach the test's
// handler on the loop's thread. The bus has to outlive the portal, whose destructor still closes
// its connection.
bool SessionBus::Available() { return access("/usr/bin/dbus-daemon", X_OK) == 0; }

SessionBus::SessionBus()
{
    if (!Available()) return;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    daemon_ = fork();
    if (daemon_ == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        const std::string listen = "--address=unix:dir=" + folder_.path();
        execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from running the test process's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    // With the parent's write end closed, a daemon that dies without printing gives end of file
    // below, and address_ stays empty, instead of a read that blocks forever.
    close(pipeFds[1]);
    char text[512] = {};
    ssize_t got = 0;
    // The address may arrive in pieces, so reading goes on until a newline; the last byte of text
    // stays zero to end the string.
    for (ssize_t n = 0; got < static_cast<ssize_t>(sizeof text) - 1 &&
                        (n = read(pipeFds[0], text + got, sizeof text - 1 - got)) > 0;) {
        got += n;
        if (std::string(text).find('\n') != std::string::npos) break;
    }
    close(pipeFds[0]);
    address_ = std::string(text, static_cast<size_t>(got));
    address_ = address_.substr(0, address_.find('\n'));
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = previous != nullptr;
    if (previous != nullptr) previousAddress_ = previous;
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus()
{
    if (hadAddress_) setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
        // Reaps the child, so the daemon is gone before folder_, which holds its socket, is
        // destroyed.
        waitpid(daemon_, nullptr, 0);
    }
}

FakePortal::FakePortal(const std::string& address, const char* interfaceXml, Handler handler)
    : handler_(std::move(handler))
{
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // GDBus delivers an object's calls to the context that is thread default at registration, so
    // this push must come first.
    g_main_context_push_thread_default(context_);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ != nullptr) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                          this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // The name is requested after the object is registered, so a caller that sees the name
        // finds the object.
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            nullptr);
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

FakePortal::~FakePortal()
{
    g_main_loop_quit(loop_);
    // Once joined, no handler can be running while the connection and handler_ are torn down.
    thread_.join();
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

std::string FakePortal::RequestPath(const char* sender, GVariant* options)
{
    const char* token = "none";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // Skips the leading colon: sender ":1.42" with token "t7" ends in "1_42/t7".
    std::string unique = sender + 1;
    for (char& c : unique)
        if (c == '.') c = '_';
    return std::string("/org/freedesktop/portal/desktop/request/") + unique + "/" + token;
}

void FakePortal::OnCall(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    static_cast<FakePortal*>(data)->handler_(connection, sender, method, parameters, invocation);
}
