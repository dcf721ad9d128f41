// The built program as a screen saver on a private Xvfb: it draws into the
// window named by XSCREENSAVER_WINDOW, follows its size, stays black off the
// main monitor when asked to, and soon after SIGTERM ends killed by it;
// and Debian's own xscreensaver starts one per monitor and ends them.
#include "XHostTest.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#undef None

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <initializer_list>
#include <unistd.h>

namespace {

class ScreenSaver : public XHostTest {
protected:
    void SetUp() override
    {
        XHostTest::SetUp();
        home = homeDir.path();
    }

    // A saver run as xscreensaver starts one: private settings, the window in
    // the variable; the arguments as given (the program path comes first).
    bool StartSaver(ChildProcess* child, Window window, const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = {TarvoProgram()};
        args.insert(args.end(), extra.begin(), extra.end());
        return child->Start(args, {"DISPLAY=" + server->display, "XSCREENSAVER_WINDOW=" + Hex(window),
                                   "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                   "XDG_DATA_HOME=" + home + "/data"});
    }

    static std::string Hex(Window window)
    {
        char id[32] = {};
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
        return id;
    }

    TempDir homeDir;  // removed with everything in it
    std::string home;
};

}  // namespace

TEST_F(ScreenSaver, DrawsIntoTheSaverWindowFollowsItAndEndsOnASignal)
{
    struct Case {
        const char* who;
        int width, height;
        bool byId;  // the settings dialog's preview also names the window with --window-id
        std::vector<std::string> args;
        int endSignal;
    };
    const Case cases[] = {
        {"xscreensaver", 480, 320, false, {"--root"}, SIGTERM},
        {"xscreensaver's settings preview", 240, 180, true, {"--root"}, SIGTERM},
        {"xsecurelock (the variable alone)", 400, 300, false, {}, SIGTERM},
        {"Ctrl+C in a terminal", 320, 240, false, {"--root"}, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const Window window = MakeWindow(display, 0, 0, c.width, c.height);
        std::vector<std::string> args = c.args;
        if (c.byId) args.insert(args.end(), {"--window-id", Hex(window)});
        args.insert(args.end(), {"--ground", "desktop"});
        ChildProcess saver;
        ASSERT_TRUE(StartSaver(&saver, window, args));
        const long area = static_cast<long>(c.width) * c.height;
        EXPECT_TRUE(WaitUntil(10.0, [&] { return CountLitPixels(display, window) > area / 4; }))
            << "nothing drawn: " << CountLitPixels(display, window) << " pixels lit";

        // the strip that only exists after the resize fills in as well
        XResizeWindow(display, window, static_cast<unsigned>(c.width + 200), static_cast<unsigned>(c.height));
        XSync(display, False);
        EXPECT_TRUE(WaitUntil(5.0, [&] {
            return CountLitPixels(display, window, c.width, 0, 200, c.height) > 200L * c.height / 4;
        })) << "the resized window was not followed";
        ASSERT_TRUE(saver.Running()) << saver.output;

        saver.Signal(c.endSignal);
        EXPECT_EQ(saver.Wait(1.0), 128 + c.endSignal) << saver.output;
        XDestroyWindow(display, window);
    }
}

TEST_F(ScreenSaver, OnlyTheMainMonitorDrawsWhenAskedTo)
{
    ASSERT_TRUE(SetMonitors(display, {{"LEFT", 0, 0, 512, 768, false}, {"RIGHT", 512, 0, 512, 768, true}}));
    // as xscreensaver does it: one window and one process per monitor
    const Window left = MakeWindow(display, 0, 0, 512, 768);
    const Window right = MakeWindow(display, 512, 0, 512, 768);
    ChildProcess onLeft, onRight;
    ASSERT_TRUE(StartSaver(&onLeft, left, {"--root", "--main-monitor-only", "--ground", "desktop"}));
    ASSERT_TRUE(StartSaver(&onRight, right, {"--root", "--main-monitor-only", "--ground", "desktop"}));
    EXPECT_TRUE(WaitUntil(10.0, [&] { return CountLitPixels(display, right) > 512 * 768 / 4; }))
        << "the primary monitor stayed black";
    SleepSeconds(1.0);  // time for the other one to draw, if it were going to
    EXPECT_EQ(CountLitPixels(display, left), 0);
    ASSERT_TRUE(onLeft.Running()) << onLeft.output;  // black, but still there until told to go

    onLeft.Signal(SIGTERM);
    onRight.Signal(SIGTERM);
    EXPECT_EQ(onLeft.Wait(1.0), 128 + SIGTERM) << onLeft.output;
    EXPECT_EQ(onRight.Wait(1.0), 128 + SIGTERM) << onRight.output;
}

namespace {

// The value of NAME in a process's environment, or "" (also when it is not ours to read).
std::string EnvironmentOf(int pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return entry.substr(name.size() + 1);
    return std::string();
}

std::string CommandName(int pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The fields of /proc/PID/stat after the command name ("S 1234 ..." : the
// state, then the parent), or "" when the process cannot be read.
std::string StatAfterName(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? std::string() : text.substr(close + 2);
}

int ParentOf(int pid)
{
    const std::string fields = StatAfterName(pid);
    return fields.size() > 2 ? std::atoi(fields.c_str() + 2) : 0;
}

// The tarvo processes xscreensaver started on the display; the children a
// tarvo forks for its picture decodes carry its name too and are left out.
std::vector<int> SaversOn(const std::string& display)
{
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return pids;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        if (CommandName(pid) != "tarvo" || CommandName(ParentOf(pid)) == "tarvo") continue;
        // xscreensaver names the screen too: ":N.0"
        const std::string theirs = EnvironmentOf(pid, "DISPLAY");
        if (theirs == display || theirs.rfind(display + ".", 0) == 0) pids.push_back(pid);
    }
    closedir(proc);
    return pids;
}

bool Alive(int pid)
{
    // a zombie has ended; only its parent has not collected it yet
    const std::string fields = StatAfterName(pid);
    return !fields.empty() && fields[0] != 'Z';
}

}  // namespace

// Debian's xscreensaver, as a user would set it up: a ~/.xscreensaver that
// lists tarvo with the GL: prefix, the daemon, then -activate and -deactivate.
// With two monitors it starts one tarvo per monitor; with --main-monitor-only
// only the one on the primary monitor draws. xscreensaver never launches hacks
// for root, so as root the test runs it as "nobody".
TEST_F(ScreenSaver, DebiansXscreensaverRunsOnePerMonitorAndEndsThem)
{
    if (access("/usr/bin/xscreensaver", X_OK) != 0) GTEST_SKIP() << "xscreensaver is not installed";
    {
        std::ofstream rc(home + "/.xscreensaver");
        rc << "mode:\t\tone\nselected:\t0\ntimeout:\t0:30:00\nlock:\t\tFalse\nfade:\t\tFalse\n"
              "unfade:\t\tFalse\nsplash:\t\tFalse\ngrabDesktopImages:\tFalse\ndpmsEnabled:\tFalse\n"
              "programs:\tGL: tarvo --root --ground desktop --main-monitor-only \\n\n";
    }
    ASSERT_TRUE(SetMonitors(display, {{"LEFT", 0, 0, 512, 768, false}, {"RIGHT", 512, 0, 512, 768, true}}));
    std::vector<std::string> asUser;
    if (getuid() == 0) {
        const std::string chown = "chown -R nobody:nogroup '" + home + "'";
        ASSERT_EQ(std::system(chown.c_str()), 0);
        asUser = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        // a build under a private home folder is out of that user's reach
        std::vector<std::string> probe = asUser;
        probe.insert(probe.end(), {"/usr/bin/test", "-x", TarvoProgram()});
        ChildProcess reach;
        if (!reach.Start(probe, {}) || reach.Wait(5.0) != 0)
            GTEST_SKIP() << "running as root, and \"nobody\" cannot run " << TarvoProgram();
    }
    const std::string binDir = TarvoProgram().substr(0, TarvoProgram().rfind('/'));
    const std::vector<std::string> env = {"DISPLAY=" + server->display, "HOME=" + home,
                                          "PATH=" + binDir + ":/usr/bin:/bin", "XDG_CONFIG_HOME=" + home + "/config",
                                          "XDG_DATA_HOME=" + home + "/data"};
    const auto command = [&](std::initializer_list<std::string> what) {
        std::vector<std::string> args = asUser;
        args.push_back("/usr/bin/xscreensaver-command");
        args.insert(args.end(), what);
        ChildProcess c;
        return c.Start(args, env) ? c.Wait(5.0) : -1;
    };

    std::vector<std::string> daemonArgs = asUser;
    daemonArgs.insert(daemonArgs.end(), {"/usr/bin/xscreensaver", "-no-splash", "-verbose"});
    ChildProcess daemon;
    // whatever fails below, what the daemon said is shown with it
    struct ShowLogOnFailure {
        ChildProcess* daemon;
        ~ShowLogOnFailure()
        {
            if (!testing::Test::HasFailure()) return;
            daemon->Wait(0.0);
            std::fprintf(stderr, "xscreensaver said:\n%s\n", daemon->output.c_str());
        }
    } showLog{&daemon};
    ASSERT_TRUE(daemon.Start(daemonArgs, env));
    ASSERT_TRUE(WaitUntil(10.0, [&] { return command({"-version"}) == 0; })) << "the daemon did not start";
    ASSERT_EQ(command({"-activate"}), 0);

    std::vector<int> savers;
    EXPECT_TRUE(WaitUntil(10.0, [&] { return (savers = SaversOn(server->display)).size() == 2; }))
        << "xscreensaver started " << savers.size() << " tarvo processes for two monitors";
    std::vector<std::pair<Window, bool>> windows;  // and whether it is on the primary monitor
    for (const int pid : savers) {
        const Window window = std::strtoul(EnvironmentOf(pid, "XSCREENSAVER_WINDOW").c_str(), nullptr, 0);
        ASSERT_NE(window, 0u) << "tarvo pid " << pid;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        windows.emplace_back(window, x >= 512);
    }
    for (const auto& entry : windows) {
        if (!entry.second) continue;
        const Window window = entry.first;  // a plain variable: a lambda may not capture a structured binding in C++17
        XWindowAttributes attrs = {};
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attrs));
        EXPECT_TRUE(WaitUntil(10.0, [&] { return CountLitPixels(display, window) > attrs.width * attrs.height / 4; }))
            << "nothing drawn into xscreensaver's window on the primary monitor";
    }
    SleepSeconds(1.0);  // time for the other one to draw, if it were going to
    for (const auto& [window, primary] : windows) {
        if (!primary) {
            EXPECT_EQ(CountLitPixels(display, window), 0) << "the other monitor was drawn on";
        }
    }

    // choosing the hack again ends the running ones while the daemon watches
    EXPECT_EQ(command({"-select", "1"}), 0);
    // a frame that is loading a car type finishes before the quit is seen; on
    // a loaded machine with software OpenGL that can take seconds
    for (const int pid : savers) EXPECT_TRUE(WaitUntil(10.0, [&] { return !Alive(pid); })) << "pid " << pid;
    const auto running = [&] {
        size_t alive = 0;
        for (const int pid : SaversOn(server->display)) alive += Alive(pid) ? 1 : 0;
        return alive;
    };
    EXPECT_TRUE(WaitUntil(5.0, [&] { return running() == 2; })) << "the hack was not started again";
    EXPECT_EQ(command({"-deactivate"}), 0);
    EXPECT_TRUE(WaitUntil(10.0, [&] { return running() == 0; }));
    EXPECT_EQ(command({"-exit"}), 0);
    EXPECT_EQ(daemon.Wait(5.0), 0) << daemon.output;
    // the daemon ended tarvo itself, with SIGTERM, and saw it end by that signal
    EXPECT_NE(daemon.output.find("killing pid"), std::string::npos);
    EXPECT_NE(daemon.output.find("(tarvo) exited normally with SIGTERM"), std::string::npos);
    EXPECT_EQ(daemon.output.find("(tarvo) exited abnormally"), std::string::npos);
    EXPECT_EQ(daemon.output.find("(tarvo) unexpectedly terminated"), std::string::npos);
    EXPECT_EQ(daemon.output.find("did not die"), std::string::npos);
}
