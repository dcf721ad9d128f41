// The host driver: owns the surfaces, makes one view per surface, calls
// animateOneFrame at the host's interval, passes resizes on, and tears every
// view down when the user or a signal ends the run. The headless form runs a
// simulated clock of 1/35 s per call, so a run is reproducible.
#pragma once

#include "host/CommandLine.h"

#include <string>

class SettingsStore;
class TarvoView;
struct HostSurface;
struct ViewServices;

// Services every view of this process shares: the settings file, folders and
// command-line overrides. Prints the settings file's warning, if any.
ViewServices BaseServices(const Options& options, SettingsStore* store);

// Windows of Tarvo's own or a given X window; returns the exit status.
int RunInteractive(const Options& options);

// --render: a headless run of options.seconds of host time, the last frame
// written as a PNG or JPEG by its name (and the state of the world and the overlay as JSON with
// --stats).
int RunHeadless(const Options& options);
