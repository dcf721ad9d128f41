// posix_spawnp with a pipe for standard output; the child is killed when it
// outlives its time or a quit signal arrives.
#include "platform/Process.h"

#include "platform/Signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Two ways of running a child share Spawn: RunAndCapture stays with its child from start to
// reaping, while StartProgram hands back a process id that the caller later gives to ProgramEnded
// or EndProgram. Such an id is good until one of these has reaped the child; after that the system
// may reuse the number, so it must not be passed again. No state is kept here between calls.
extern char** environ;

namespace {
constexpr long long kQuitSliceMs = 100;

// Starts argv[0] from PATH with the given descriptor actions; -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions)
{
    // The pointers borrow the strings of argv, which must stay unchanged until posix_spawnp
    // returns; the null entry ends the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ);
    // Destroyed on success and failure alike, so a caller initialises the actions, passes them
    // once and does not touch them again.
    posix_spawn_file_actions_destroy(actions);
    return spawned == 0 ? pid : -1;
}
}  // namespace

bool RunAndCapture(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes, std::string* out,
                   bool* timedOut)
{
    if (timedOut != nullptr) *timedOut = false;
    if (argv.empty()) return false;
    out->clear();
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends from leaking into spawned programs; the copy that dup2 makes
    // on standard output does not inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    const pid_t pid = Spawn(argv, &actions);
    // The parent's write end has to go, or read would never report the end of output.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // the wait is cut into slices, so that a quit signal ends it within one
    const auto sliceLeft = [&deadline]() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With 250 ms left and a silent child the waits are about 100, 100 and 50 ms; zero or less
        // means the deadline has passed.
        return static_cast<int>(std::min<long long>(left.count(), kQuitSliceMs));
    };
    bool gaveUp = false;
    char buffer[4096];
    for (;;) {
        const int slice = sliceLeft();
        if (slice <= 0 || QuitRequested()) {
            gaveUp = true;
            break;
        }
        pollfd fd = {pipeFds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, slice);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        if (ready < 0) break;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of output
        // Output past maxBytes is still read but dropped, so the child does not block on a full
        // pipe: with maxBytes 5000, two reads of 4096 append 4096 and then 904.
        if (out->size() < maxBytes) out->append(buffer, std::min(static_cast<size_t>(n), maxBytes - out->size()));
    }
    close(pipeFds[0]);
    // a program that closed its output may still not end: it has the same time
    int status = 0;
    bool ended = false;
    while (!gaveUp) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // An error other than EINTR leaves no usable status, so ended stays false and the run
        // counts as failed.
        if (done == pid || (done < 0 && errno != EINTR)) {
            ended = done == pid;
            break;
        }
        const int slice = sliceLeft();
        if (slice <= 0 || QuitRequested()) {
            gaveUp = true;
            break;
        }
        poll(nullptr, 0, std::min(slice, 10));
    }
    if (gaveUp) {
        // gaveUp is set only while the child is unreaped, so pid still names it; the blocking wait
        // then leaves no zombie.
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (timedOut != nullptr) *timedOut = gaveUp && !QuitRequested();
    return !gaveUp && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int StartProgram(const std::vector<std::string>& argv)
{
    if (argv.empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    return static_cast<int>(Spawn(argv, &actions));
}

bool ProgramEnded(int pid)
{
    if (pid <= 0) return true;
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // An error such as ECHILD also counts as ended, since there is no child left to wait for.
    return done == pid || (done < 0 && errno != EINTR);
}

void EndProgram(int pid, int waitMs)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // A waitMs of 25 gives three checks, at 0, 10 and 20; a waitMs of 0 goes straight on to
    // SIGKILL.
    for (int waited = 0; waited < waitMs; waited += 10) {
        if (ProgramEnded(pid)) return;
        poll(nullptr, 0, 10);
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
