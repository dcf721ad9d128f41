// The host driver: owns the surfaces, makes one view per surface, calls
// animateOneFrame at the host's interval, passes resizes on, and tears every
// view down when the user or a signal ends the run. The headless form runs a
// simulated clock of 1/35 s per call, so a run is reproducible.
#pragma once

#include "host/CommandLine.h"

#include <memory>
#include <string>
#include <vector>

class AssetShelf;
class SettingsStore;
class TarvoView;
struct CapturedScreen;
struct HostSurface;
struct ViewServices;

// What a view's ground capture reads: the screen as it was before Tarvo's
// views were mapped (one shot of the whole X screen, or one per output),
// cropped to the view's place; without shots, xscreensaver's screenshot
// behind the view's window.
struct CaptureSource {
    const std::vector<CapturedScreen>* shots = nullptr;
    const HostSurface* surface = nullptr;
    std::string whyNone;  // why the screen could not be read, for the user
};

// Services every view of this process shares: the settings file, folders and
// command-line overrides. Prints the settings file's warning, if any.
ViewServices BaseServices(const Options& options, SettingsStore* store);

// The ground source a view of this run will start with: the stored one
// (0 after a version reset), or the command line's.
int GroundSourceOf(const SettingsStore& store, const Options& options);

// One view of the surface, started; null (said on stderr) where it could not
// be made. The capture and the shelf are borrowed and outlive the view.
std::unique_ptr<TarvoView> StartView(const ViewServices& base, HostSurface* surface, CaptureSource* capture,
                                     AssetShelf* shelf);

// Windows of Tarvo's own or a given X window; returns the exit status.
int RunInteractive(const Options& options);

// --wallpaper: the desktop's background on every output of a Wayland
// compositor with a background layer, drawn when the compositor asks and at
// most at the --delay rate, until a signal ends the run; on an X server, in
// the root window or just below a desktop-icons window, at the --delay rate.
int RunWallpaper(const Options& options);

// --render: a headless run of options.seconds of host time, the last frame
// written as a PNG or JPEG by its name (and the state of the world and the overlay as JSON with
// --stats).
int RunHeadless(const Options& options);
