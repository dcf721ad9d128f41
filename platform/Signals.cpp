// SIGTERM and SIGINT handlers that only set a flag: nothing else is safe to do
// inside a signal handler, and the teardown must run on the main thread.
#include "platform/Signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t gQuitRequested = 0;

void OnQuitSignal(int) { gQuitRequested = 1; }

}  // namespace

void InstallQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // no SA_RESTART: a signal that arrives while the loop sleeps between frames
    // ends the sleep, so the quit is seen within one frame
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool QuitRequested() { return gQuitRequested != 0; }
