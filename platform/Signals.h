// Quit requests from the outside world: SIGTERM (xscreensaver ending a saver)
// and SIGINT (Ctrl+C) only raise a flag, which the frame loop and the surfaces'
// poll read, so that Tarvo leaves through its normal teardown; after it, the
// process ends by that same signal, as its parent expects.
#pragma once

// Installs the handlers for SIGTERM and SIGINT; safe to call more than once.
void InstallQuitSignals();
// True once either signal arrived.
bool QuitRequested();
// Readable once either signal arrived, for a wait that must end then; -1
// before InstallQuitSignals.
int QuitSignalFd();
// Call after the teardown. When a quit signal arrived, flushes standard I/O,
// restores the signal's default action and raises it again, so that the
// process ends killed by that signal; returns only when none arrived.
void EndByQuitSignal();
