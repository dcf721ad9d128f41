// A private session bus (Debian's dbus-daemon) for the test's lifetime, named
// by DBUS_SESSION_BUS_ADDRESS meanwhile, and a desktop portal of the test's
// own on it: one interface at the portal's path, its calls answered by the
// test from a thread of the portal's own.
#pragma once

#include "support/TestSupport.h"

#include <gio/gio.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

class SessionBus {
public:
    SessionBus();   // address() is "" when no daemon could be started
    ~SessionBus();  // the previous address is put back
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }
    static bool Available();  // dbus-daemon is installed

private:
    TempDir folder_;
    std::string address_;
    pid_t daemon_ = -1;
    std::string previousAddress_;
    bool hadAddress_ = false;
};

class FakePortal {
public:
    // A call to the interface's method: the sender, the method, its
    // parameters; the handler returns through the invocation.
    using Handler = std::function<void(GDBusConnection* connection, const char* sender, const char* method,
                                       GVariant* parameters, GDBusMethodInvocation* invocation)>;

    FakePortal(const std::string& address, const char* interfaceXml, Handler handler);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return ready_; }
    // The request object path the portal answers a caller's handle_token on.
    static std::string RequestPath(const char* sender, GVariant* options);

private:
    static void OnCall(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

    Handler handler_;
    bool ready_ = false;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
};
