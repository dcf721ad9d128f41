// Xvfb, windows, pixels, monitors and child processes for the X hosting tests.
#include "XServer.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs the X server and the programs under test as forked processes, and looks at the screen
// through Xlib. XvfbServer learns its display number through a pipe and exports it as DISPLAY;
// ChildProcess sends its child's output to an unlinked temporary file and collects the ended child
// in Reap, which Running, Wait and the destructor go through. The pixel readers sync first and
// return colours as 0xRRGGBB, which ShareChanged can compare between two pictures. Failures come
// back as plain values (false, -1, 0, ~0UL or an empty vector), so that a test can keep polling.
extern char** environ;

// 1.25 becomes 1 s and 250,000,000 ns. When a signal interrupts the sleep, nanosleep stores the
// time left in t, so the loop sleeps only the rest.
void SleepSeconds(double seconds)
{
    timespec t = {};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool XvfbServer::Start(int width, int height)
{
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid = fork();
    if (pid == 0) {
        // a test that crashes or is killed takes its server with it
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // Silences the server's own messages; the display number travels on the pipe's descriptor
        // and is not affected.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // -noreset: monitors set by a test outlive the client that set them
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", "+extension", "GLX", "+extension", "RANDR", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the test program. It also
        // closes the last write end of the pipe, so the parent stops waiting at once.
        _exit(127);
    }
    // While the parent held this end open, a server that died would never show up as end of file
    // in the loop below.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error = "fork failed";
        return false;
    }
    // the server writes its display number once it accepts connections
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    // Only polls without data use up the budget: 100 of them at 100 ms make 10 s. The number may
    // arrive in pieces, so reading goes on until its newline.
    for (int waited = 0; waited < 10000 && number.find('\n') == std::string::npos;) {
        if (poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not start";
        Stop();
        return false;
    }
    // "99\n" gives ":99".
    display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

void XvfbServer::Stop()
{
    // Makes a second Stop harmless, and keeps -1 away from kill, where it would address every
    // process the user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

Window MakeWindow(Display* display, int x, int y, int width, int height)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attrs = {};
    attrs.background_pixel = BlackPixel(display, screen);
    attrs.override_redirect = True;  // no window manager: place it exactly
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWOverrideRedirect, &attrs);
    XMapWindow(display, window);
    // Sends the buffered requests and waits, so that other clients find the window already mapped.
    XSync(display, False);
    return window;
}

long CountLitPixels(Display* display, Window window, int x, int y, int width, int height)
{
    XSync(display, False);
    XWindowAttributes attrs = {};
    if (!XGetWindowAttributes(display, window, &attrs)) return -1;
    // A negative size reaches to the window's edge: x = 100 in a window 1024 wide gives 924.
    if (width < 0) width = attrs.width - x;
    if (height < 0) height = attrs.height - y;
    // XGetImage raises an X error for a rectangle that leaves the window, so that case is answered
    // with -1 beforehand.
    if (width <= 0 || height <= 0 || x + width > attrs.width || y + height > attrs.height) return -1;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    long lit = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if ((XGetPixel(image, column, row) & 0xFFFFFF) != 0) ++lit;
    XDestroyImage(image);
    return lit;
}

std::vector<unsigned long> WindowPixels(Display* display, Window window)
{
    XSync(display, False);
    XWindowAttributes attrs = {};
    std::vector<unsigned long> pixels;
    if (XGetWindowAttributes(display, window, &attrs) == 0) return pixels;
    // For a window, XGetImage also returns visible parts of windows lying over it, so a picture of
    // the root includes its children.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFFUL);
    XDestroyImage(image);
    return pixels;
}

double ShareChanged(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    // Also avoids dividing by zero. A caller waiting for a change sees none when a picture could
    // not be read.
    if (a.size() != b.size() || a.empty()) return 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i] ? 1 : 0;
    return static_cast<double>(changed) / static_cast<double>(a.size());
}

unsigned long PixelAt(Display* display, Window window, int x, int y)
{
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // No colour can equal this value, since real ones are masked to 24 bits.
    if (image == nullptr) return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

namespace {
// Xlib reports request errors through a handler rather than a return value, so SetMonitors resets
// this count and checks it at the end.
int gMonitorErrors = 0;
int CountError(Display*, XErrorEvent*)
{
    ++gMonitorErrors;
    return 0;
}
}  // namespace

bool SetMonitors(Display* display, const std::vector<FakeMonitor>& monitors)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources == nullptr || resources->noutput < 1) return false;
    // Brings in errors of earlier requests while the old handler is still in place, so that they
    // are not counted here.
    XSync(display, False);
    gMonitorErrors = 0;
    // the process may have a quieter handler of its own (the surface's)
    auto* const previous = XSetErrorHandler(CountError);

    // a name already in use cannot simply be set again: clear the test's old ones
    int count = 0;
    // False asks for inactive monitors too, since their names would clash just the same.
    XRRMonitorInfo* old = XRRGetMonitors(display, root, False, &count);
    for (int i = 0; i < count; ++i)
        if (!old[i].automatic) XRRDeleteMonitor(display, root, old[i].name);
    XRRFreeMonitors(old);
    XSync(display, False);

    for (size_t i = 0; i < monitors.size(); ++i) {
        const FakeMonitor& m = monitors[i];
        // the first monitor takes the server's one output, which retires the
        // automatic monitor that covered the whole screen
        XRRMonitorInfo* info = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
        info->name = XInternAtom(display, m.name, False);
        info->primary = m.primary ? True : False;
        info->automatic = False;
        info->x = m.x;
        info->y = m.y;
        info->width = m.width;
        info->height = m.height;
        // Physical size in millimetres at 4 pixels each, about 102 dpi: 1024 pixels become 256 mm.
        info->mwidth = m.width / 4;
        info->mheight = m.height / 4;
        if (i == 0) info->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, info);
        XRRFreeMonitors(info);
        XSync(display, False);
    }
    XRRFreeScreenResources(resources);
    int now = 0;
    // Counts active monitors only: with two asked for and one other still active, 3 != 2 gives
    // false. The call waits for the server's reply, so earlier errors are counted before the old
    // handler returns.
    XRRMonitorInfo* set = XRRGetMonitors(display, root, True, &now);
    XRRFreeMonitors(set);
    XSetErrorHandler(previous);
    return gMonitorErrors == 0 && now == static_cast<int>(monitors.size());
}

// Output goes to a file rather than a pipe, so the child never blocks on a full pipe and the
// parent can read at any time. True means only that the fork worked: a program that cannot be
// executed shows up later as exit status 127, with the reason in the output.
bool ChildProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    char logTemplate[] = "/tmp/tarvo-child-XXXXXX";
    const int log = mkstemp(logTemplate);
    if (log < 0) return false;
    // nameless from the start, so that nothing is left behind whatever happens to the test
    unlink(logTemplate);
    logFd = log;
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(log, 1);
        dup2(log, 2);
        close(log);
        // putenv keeps the pointer it is given, hence the copy; execv then replaces the whole
        // process image, so nothing needs freeing.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    return pid > 0;
}

// With WNOHANG this returns false while the child runs; with 0 it blocks until the child ends.
// Collecting happens once: it sets exitStatus, clears pid and loads the output, and later calls
// return true at once.
bool ChildProcess::Reap(int options)
{
    if (pid <= 0) return true;
    int status = 0;
    if (waitpid(pid, &status, options) != pid) return false;
    // Exit code 3 stays 3; death by SIGTERM (15) gives 143.
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid = -1;
    output.clear();
    // The child wrote through the same open file, whose shared offset now stands at the end of its
    // output.
    lseek(logFd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n = 0; (n = read(logFd, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    return true;
}

// Not a pure query: when the child has ended, this call collects it and fills output and
// exitStatus.
bool ChildProcess::Running() { return !Reap(WNOHANG); }

std::string ChildProcess::OutputSoFar() const
{
    if (pid <= 0) return output;
    std::string text;
    char buffer[4096];
    off_t at = 0;
    // pread leaves the offset shared with the running child alone; moving it would make the
    // child's next write land in the wrong place.
    for (ssize_t n = 0; (n = pread(logFd, buffer, sizeof buffer, at)) > 0; at += n) text.append(buffer, static_cast<size_t>(n));
    return text;
}

void ChildProcess::Signal(int sig)
{
    if (pid > 0) kill(pid, sig);
}

int ChildProcess::Wait(double seconds)
{
    // A child already collected by Running counts as ended, so its stored status is returned.
    if (WaitUntil(seconds, [&] { return Reap(WNOHANG); })) return exitStatus;
    // where it hangs, for the failure message
    std::string where;
    // Must be read before the kill, as the entry goes away with the process.
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::getline(wchan, where);
    kill(pid, SIGKILL);
    Reap(0);
    // Appended after Reap, because Reap replaces output. exitStatus then holds 137 from the
    // SIGKILL, while the caller gets -1.
    output += "\n[still running after " + std::to_string(seconds * kLoadAllowance) + " s, waiting in " + where + "]\n";
    return -1;
}

ChildProcess::~ChildProcess()
{
    // Comes before the log is closed, since Reap still reads from it.
    if (pid > 0) Wait(0.0);
    if (logFd >= 0) close(logFd);
}

Window TopLevelNamed(Display* display, const char* nameOrClass)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    // XQueryTree lists children bottom first, so the lowest match wins. Only direct children of
    // the root are looked at.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        // WM_NAME in any encoding (SDL's message box stores it as UTF8_STRING,
        // which XFetchName does not return); an ASCII title reads the same
        XTextProperty name = {};
        if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr) {
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            // Format 8 means the value is plain bytes; its length comes from nitems, not from a
            // terminator.
            if (name.format == 8 && title == nameOrClass) found = children[i];
            XFree(name.value);
        }
        XClassHint hint = {};
        if (found == 0 && XGetClassHint(display, children[i], &hint) != 0) {
            if (hint.res_class != nullptr && std::strcmp(hint.res_class, nameOrClass) == 0) found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::string TarvoProgram()
{
    const char* dir = std::getenv("TARVO_BIN_DIR");
    // The fallback is a relative path, so it depends on the directory the tests are run from.
    return std::string(dir != nullptr ? dir : "build/stage/bin") + "/tarvo";
}
