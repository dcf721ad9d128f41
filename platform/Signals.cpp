// SIGTERM and SIGINT handlers that only note the signal: nothing else is safe
// to do inside a signal handler, and the teardown must run on the main thread.
#include "platform/Signals.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gQuitSignal = 0;  // the signal that asked to quit, 0 for none
// A pipe the handler writes a byte into: a wait on it ends whichever thread
// of the process the signal went to.
int gQuitPipe[2] = {-1, -1};

void OnQuitSignal(int sig)
{
    gQuitSignal = sig;
    if (gQuitPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(gQuitPipe[1], &byte, 1);
    }
}

}  // namespace

void InstallQuitSignals()
{
    if (gQuitPipe[0] < 0 && pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) gQuitPipe[0] = gQuitPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // no SA_RESTART: a signal that arrives while the loop sleeps between frames
    // ends the sleep, so the quit is seen within one frame
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool QuitRequested() { return gQuitSignal != 0; }

int QuitSignalFd() { return gQuitPipe[0]; }

void EndByQuitSignal()
{
    const int sig = gQuitSignal;
    if (sig == 0) return;
    // a death by signal skips exit's flush of the stdio buffers
    std::fflush(nullptr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}
