// Quit requests from the outside world: SIGTERM (xscreensaver ending a saver)
// and SIGINT (Ctrl+C) only raise a flag, which the frame loop and the surfaces'
// poll read, so that Tarvo leaves through its normal teardown.
#pragma once

// Installs the handlers for SIGTERM and SIGINT; safe to call more than once.
void InstallQuitSignals();
// True once either signal arrived.
bool QuitRequested();
