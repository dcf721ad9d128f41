// --wallpaper: one view per output of the desktop's background, made as
// outputs come and dropped as they go. A view draws only when its surface
// wants a frame and its --delay has passed; between frames the loop sleeps
// on the compositor, so a covered or idle output costs nothing.
#include "host/HostDriver.h"

#include "data/AssetShelf.h"
#include "host/DesktopCapture.h"
#include "host/StoredSettings.h"
#include "host/TarvoView.h"
#include "platform/Paths.h"
#include "platform/ScreenCapture.h"
#include "platform/Report.h"
#include "platform/SettingsStore.h"
#include "platform/Signals.h"
#include "platform/Surface.h"
#include "platform/Wallpaper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>

namespace {

using Clock = std::chrono::steady_clock;

// The longest sleep between two looks at the quit flag: a signal ends a
// sleep at once, this only bounds one that slipped in just before it.
constexpr double kLongestWait = 0.5;

struct WallpaperView {
    HostSurface surface;
    CaptureSource capture;
    std::unique_ptr<TarvoView> view;
    Clock::time_point next;  // the earliest moment of its next frame
};

}  // namespace

int RunWallpaper(const Options& options)
{
    InstallQuitSignals();
    std::string why;
    WallpaperDesktop* desktop = OpenWallpaperDesktop(&why);
    if (desktop == nullptr) {
        Say(Report{"--wallpaper", why, ""});
        return 1;
    }
    SettingsStore store(SettingsFilePath());
    const ViewServices base = BaseServices(options, &store);
    const auto interval = std::chrono::microseconds(std::max<int64_t>(options.delayMicros, 0));
    const bool groundIsScreen = GroundSourceOf(store, options) == 0;

    // declared before the views, which hold what it lists, so that it outlives them
    AssetShelf shelf;
    shelf.keepDecoded = true;  // outputs come and go: every view's context stands alone
    // a list: each view's services point at its surface and capture
    std::list<WallpaperView> views;
    bool connected = true;
    while (connected && !QuitRequested()) {
        std::vector<HostSurface> surfaces = NewWallpaperSurfaces(desktop);
        // the new surfaces have shown nothing yet: a copy of their outputs
        // now is the desktop under them
        std::vector<CapturedScreen> shots;
        std::string whyNone;
        if (!surfaces.empty() && groundIsScreen) ReadScreenBeforeViews(&shots, &whyNone);
        for (HostSurface& surface : surfaces) {
            views.emplace_back();
            WallpaperView& made = views.back();
            made.surface = surface;
            made.capture.surface = &made.surface;
            made.capture.shots = &shots;
            made.capture.whyNone = whyNone;
            made.view = StartView(base, &made.surface, &made.capture,
                                  options.assetSharing != AssetSharing::None ? &shelf : nullptr);
            made.next = Clock::now();
            made.capture.shots = nullptr;  // the view has taken its part
            if (made.view == nullptr) {
                made.surface.Destroy();
                views.pop_back();
            }
        }
        for (auto it = views.begin(); it != views.end();) {
            const SurfaceEvent event = it->surface.Poll();
            if (event == SurfaceEvent::Gone) {
                it->view.reset();  // its teardown runs with its own context current
                it->surface.Destroy();
                it = views.erase(it);
                continue;
            }
            if (event == SurfaceEvent::Resized) {
                int w = 0, h = 0;
                it->surface.GetSize(&w, &h);
                it->view->setFrameSize(w, h);
            }
            ++it;
        }
        if (QuitRequested()) break;

        auto now = Clock::now();
        double wait = kLongestWait;
        for (WallpaperView& one : views) {
            if (!one.surface.FrameWanted() || !one.view->animating) continue;
            if (now >= one.next) {
                one.view->animateOneFrame();
                now = Clock::now();
                one.next = std::max(one.next + interval, now);  // never catch up after a stall
            }
            // a view that has not drawn yet (a frame came too early) looks again at its next moment
            if (one.surface.FrameWanted())
                wait = std::min(wait, std::chrono::duration<double>(one.next - now).count());
        }
        connected = WaitForWallpaperDesktop(desktop, std::max(0.0, wait));
    }
    if (!connected && !QuitRequested()) Say(Report{"--wallpaper", "the compositor went away", ""});

    for (WallpaperView& one : views) {
        one.view.reset();
        one.surface.Destroy();
    }
    views.clear();
    CloseWallpaperDesktop(desktop);
    return connected || QuitRequested() ? 0 : 1;
}
