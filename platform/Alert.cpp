// Routes alerts to SDL's message box in a process of its own or to the
// report sink (standard error, a capture); the boxes are queued and none is
// waited for.
#include "platform/Alert.h"

#include "platform/Report.h"
#include "platform/Signals.h"

#include <SDL.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
AlertMode gMode = AlertMode::StandardError;
std::string gBoxProgram;
// Boxes are started from the thread that set the program (the frame thread):
// the box's process is ended when the thread that started it ends.
std::thread::id gBoxThread;

constexpr int kNoBox = 3;

// SDL's modal box; false when there is no display for it.
bool ShowBoxHere(const char* title, const char* text)
{
    // one button, "OK", marked as the default for both Return and Escape
    const SDL_MessageBoxButtonData button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = title;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &button;
    int pressed = 0;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

// The box's process, started and left to run; -1 when it could not be.
pid_t StartBox(const char* title, const char* text)
{
    const char* const args[] = {gBoxProgram.c_str(), "--alert-box", title, text, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // a group of its own: SDL may show the box from a child it forks, and
    // the whole group leaves with the run
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, args[0], &actions, &attributes, const_cast<char* const*>(args), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void PrintAlert(const std::string& title, const std::string& text) { SayAlert(title, text); }

// The alerts waiting for a box, and the one on the screen. Alerts may come
// from any thread (a worker's decode), the pump from the frame thread.
struct AlertQueue {
    struct Alert {
        std::string title;
        std::string text;
    };
    std::mutex lock;
    std::deque<Alert> waiting;
    Alert shown;
    pid_t box = -1;

    // With the lock held: the box closed or ended, and the next one started.
    void Advance()
    {
        if (box > 0) {
            int status = 0;
            pid_t ended = waitpid(box, &status, WNOHANG);
            if (ended == 0 && QuitRequested()) {
                // nobody will press OK now: the box leaves with the run
                kill(-box, SIGTERM);
                while ((ended = waitpid(box, &status, 0)) < 0 && errno == EINTR) {
                }
            }
            if (ended == 0) return;  // still on the screen
            // a box that could not be shown (no display) says it on standard error
            if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) PrintAlert(shown.title, shown.text);
            box = -1;
        }
        while (!waiting.empty()) {
            Alert next = std::move(waiting.front());
            waiting.pop_front();
            if (!QuitRequested() && !gBoxProgram.empty()) {
                box = StartBox(next.title.c_str(), next.text.c_str());
                if (box > 0) {
                    shown = std::move(next);
                    return;
                }
            }
            PrintAlert(next.title, next.text);
        }
    }
};
AlertQueue gQueue;
}  // namespace

void SetAlertMode(AlertMode mode) { gMode = mode; }

void SetAlertBoxProgram(const std::string& program)
{
    gBoxProgram = program;
    gBoxThread = std::this_thread::get_id();
}

int RunAlertBox(const char* title, const char* text)
{
    // the box is no use once the run that asked for it is gone
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return ShowBoxHere(title, text) ? 0 : kNoBox;
}

void ShowAlert(const char* title, const char* text)
{
    if (title == nullptr) title = "";
    if (text == nullptr) text = "";
    // a capture (a test's) takes alerts that would have been boxes too
    if (!ReportCaptured() && gMode == AlertMode::Dialog && !QuitRequested() && !gBoxProgram.empty()) {
        std::lock_guard<std::mutex> held(gQueue.lock);
        gQueue.waiting.push_back({title, text});
        if (std::this_thread::get_id() == gBoxThread) gQueue.Advance();  // else at the next pump
        return;
    }
    SayAlert(title, text);
}

void PumpAlerts()
{
    if (std::this_thread::get_id() != gBoxThread) return;
    std::lock_guard<std::mutex> held(gQueue.lock);
    gQueue.Advance();
}

void EndAlerts()
{
    std::lock_guard<std::mutex> held(gQueue.lock);
    if (gQueue.box > 0) {
        // the box leaves with the run, with any child SDL made for it
        kill(-gQueue.box, SIGTERM);
        int status = 0;
        while (waitpid(gQueue.box, &status, 0) < 0 && errno == EINTR) {
        }
        gQueue.box = -1;
    }
    for (const AlertQueue::Alert& alert : gQueue.waiting) PrintAlert(alert.title, alert.text);
    gQueue.waiting.clear();
}
