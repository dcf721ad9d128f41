// Routes alerts to SDL's message box, standard error or a test's recorder.
#include "platform/Alert.h"

#include "platform/Signals.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
AlertMode gMode = AlertMode::StandardError;
AlertRecorderFn gRecorder = nullptr;
void* gRecorderUser = nullptr;
thread_local AlertCapture* tCapture = nullptr;  // the innermost capture of this thread
std::string gBoxProgram;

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

// The box in a process of its own, waited for while no quit signal arrives;
// false when it could not be shown.
bool ShowBoxInItsOwnProcess(const char* title, const char* text)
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
    if (spawned != 0) return false;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return false;
        if (QuitRequested()) {
            // nobody will press OK now: the box leaves with the run
            kill(-pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        usleep(20 * 1000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

void SetAlertMode(AlertMode mode) { gMode = mode; }

void SetAlertBoxProgram(const std::string& program) { gBoxProgram = program; }

int RunAlertBox(const char* title, const char* text)
{
    // the box is no use once the run that asked for it is gone
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return ShowBoxHere(title, text) ? 0 : kNoBox;
}

void SetAlertRecorder(AlertRecorderFn recorder, void* user)
{
    gRecorder = recorder;
    gRecorderUser = user;
}

void ShowAlert(const char* title, const char* text)
{
    if (title == nullptr) title = "";
    if (text == nullptr) text = "";
    if (tCapture != nullptr) {
        if (tCapture->first_.empty()) tCapture->first_ = text;
        return;
    }
    if (gRecorder != nullptr) {
        gRecorder(gRecorderUser, title, text);
        return;
    }
    // a modal box waits for its OK, and nobody presses it while the run is
    // being ended: a quit signal must end Tarvo, not leave it behind a box
    if (gMode == AlertMode::Dialog && !QuitRequested()) {
        const bool shown =
            gBoxProgram.empty() ? ShowBoxHere(title, text) : ShowBoxInItsOwnProcess(title, text);
        if (shown) return;
        // no display for the box, or a quit while it waited: standard error
    }
    std::fprintf(stderr, "tarvo: %s: %s\n", title, text);
}

AlertCapture::AlertCapture() : previous_(tCapture) { tCapture = this; }

AlertCapture::~AlertCapture() { tCapture = previous_; }
