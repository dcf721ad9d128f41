// Frame loop over the views of a run; interactive and headless.
#include "host/HostDriver.h"

#include "data/AssetShelf.h"
#include "host/DesktopCapture.h"
#include "host/DesktopPicture.h"
#include "host/StoredSettings.h"
#include "host/TarvoView.h"
#include "host/WorldReport.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/DecodeFailures.h"
#include "platform/Monitors.h"
#include "platform/Paths.h"
#include "platform/PictureCodec.h"
#include "platform/PictureWriter.h"
#include "platform/Report.h"
#include "platform/ScreenCapture.h"
#include "platform/SettingsStore.h"
#include "platform/Signals.h"
#include "platform/Surface.h"
#include "world/MainClass.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// --frame-report: once the moment every view had shown a frame with cars,
// then every second the frames shown and the CPU time used so far, for
// benchmarks that compare frame costs and start-up times.
// Past a view's due time, so that the frame it wakes for is drawn: the view
// draws only once strictly more than its interval has passed.
constexpr double kDueMargin = 0.0002;

struct FrameReport {
    double nextLine = 0.0;
    bool carsShown = false;

    void Tick(const std::vector<std::unique_ptr<TarvoView>>& views)
    {
        int64_t frames = 0;
        bool cars = !views.empty();
        for (const auto& view : views) {
            frames += view->framesPresented;
            // a view kept black off the main monitor never shows cars
            if (!view->ThisScreenIsOn) continue;
            cars = cars && view->framesPresented > 0 && view->ssMain != nullptr && view->ssMain->worldReady;
        }
        if (cars && !carsShown) {
            carsShown = true;
            char line[64] = {};
            std::snprintf(line, sizeof line, "frame-report first-cars-at=%.6f", WallClockExact());
            SayPlain(line);
        }
        const double now = MonotonicSeconds();
        if (now < nextLine) return;
        nextLine = now + 1.0;
        char line[128] = {};
        std::snprintf(line, sizeof line, "frame-report t=%.4f frames=%lld cpu=%.4f", now, static_cast<long long>(frames),
                      ProcessCpuSeconds());
        SayPlain(line);
    }
};

struct SimulatedClock {
    double now = 0.0;
};

double ReadSimulatedClock(void* user) { return static_cast<SimulatedClock*>(user)->now; }

uint32_t CaptureUnderView(void* user, int detail, std::string* why)
{
    const auto* source = static_cast<const CaptureSource*>(user);
    CapturedScreen shot;
    const CapturedScreen* ground = &shot;
    int w = 0, h = 0;
    source->surface->GetSize(&w, &h);
    const int x = source->surface->originX, y = source->surface->originY;
    if (source->shots != nullptr) {
        // the shot the view starts in: one of the whole X screen, or one per
        // output; a view over all of it takes it as it is, not a copy
        for (const CapturedScreen& one : *source->shots)
            if (x >= one.x && y >= one.y && x < one.x + one.width && y < one.y + one.height) {
                if (CropIsWhole(one, x, y, w, h))
                    ground = &one;
                else
                    shot = CropCapture(one, x, y, w, h);
                break;
            }
    } else if (source->surface->nativeWindow != 0) {
        if (!CaptureScreensaverShot(source->surface->nativeWindow, &shot, why)) return 0;
    } else if (why != nullptr) {
        *why = source->whyNone;
    }
    uint32_t name = 0;
    GetDesktopTexture(&name, detail, *ground);
    return name;
}

DesktopScreen ScreenOf(const HostSurface* surface, int screenNumber)
{
    DesktopScreen screen;
    screen.monitorIndex = screenNumber;
    if (surface != nullptr) surface->GetSize(&screen.width, &screen.height);
    return screen;
}


std::string DesktopPictureOf(void* user, int screenNumber)
{
    return FindDesktopPicture(ScreenOf(static_cast<const HostSurface*>(user), screenNumber));
}

// A view on the X screen also knows its monitor's output name, by which XFCE
// keeps each monitor's picture.
std::string DesktopPictureOnX(void* user, int screenNumber)
{
    const auto* surface = static_cast<const HostSurface*>(user);
    DesktopScreen screen = ScreenOf(surface, screenNumber);
    screen.outputName = MonitorNameAt(surface->originX + screen.width / 2, surface->originY + screen.height / 2);
    return FindDesktopPicture(screen);
}

// Under xscreensaver a folder ground without a folder of Tarvo's own (none on
// the command line, none chosen in Tarvo's settings) takes xscreensaver's
// imageDirectory, the folder its own picture hacks show.
std::optional<std::string> XscreensaverPictureFolder(const SettingsStore& store, const Options& options)
{
    if (options.mode != RunMode::XWindow || options.overrides.Text(Setting::BGPath)) return std::nullopt;
    const std::string stored = StoredPath(store, Setting::BGPath);
    if (StoredVersionCurrent(store) && !stored.empty() && stored != kDefaultPicturesFolder) return std::nullopt;
    const std::string folder = XscreensaverSetting(XscreensaverFileText(), "imageDirectory");
    if (folder.empty()) return std::nullopt;
    return ExpandHome(folder);
}

// The last frame as a PNG, and the stats when asked for; the exit status.
// failedBefore: the pictures that had failed before this run began.
int WriteRenderResults(const TarvoView& view, const Options& options, unsigned failedBefore)
{
    std::string error;
    // the frame as a screen shows it: colour only, since blending leaves the
    // framebuffer's alpha below 1 where skid marks fade and no sky is drawn
    std::vector<unsigned char> pixels(static_cast<size_t>(options.width) * options.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, options.width, options.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL reads the bottom row first; a picture file starts at the top
    const size_t rowBytes = static_cast<size_t>(options.width) * 3;
    std::vector<unsigned char> topFirst(pixels.size());
    for (int y = 0; y < options.height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(options.height - 1 - y) * rowBytes], rowBytes,
                    &topFirst[static_cast<size_t>(y) * rowBytes]);
    if (!WritePictureFile(options.outputPath, topFirst.data(), options.width, options.height,
                          static_cast<int>(rowBytes), &error)) {
        Say(error);
        return 1;
    }
    std::printf("tarvo: wrote %s (%d x %d, %.1f s)\n", options.outputPath.c_str(), options.width, options.height,
                options.seconds);
    if (!options.statsPath.empty() && !WriteSceneStats(view.ssMain, options.statsPath, &error)) {
        Say(error);
        return 1;
    }
    // The picture is written, but a run that could give no car a type did
    // not show what was asked for.
    const SSMAIN* const scene = view.ssMain;
    if (scene != nullptr && scene->world != nullptr && scene->world->carTypesMissing) {
        Say(Report{"", options.outputPath + " shows no cars", "no car type could be loaded"});
        return 1;
    }
    // nor did one that lost a picture: a texture, a paint or the ground
    if (const unsigned failed = DecodeFailureCount() - failedBefore) {
        Say(options.outputPath + " lacks " + std::to_string(failed) + (failed == 1 ? " picture" : " pictures") +
            " that could not be decoded (said above)");
        return 1;
    }
    return 0;
}

}  // namespace

ViewServices BaseServices(const Options& options, SettingsStore* store)
{
    std::string warning;
    if (!store->Load(&warning)) Say(warning);
    for (const std::string& line : StoredSettingProblems(*store)) Say(line);
    ViewServices services;
    services.store = store;
    services.resourceFolder = options.dataDir.empty() ? DefaultResourceFolder() : options.dataDir;
    if (services.resourceFolder.back() != '/') services.resourceFolder += '/';
    services.userCarFolder = UserCarFolder(true);
    services.overrides = &options.overrides;
    services.backgroundPath = options.backgroundPath;
    services.showFps = options.fps;
    if (options.seed) services.seed = &*options.seed;
    services.fastForward = options.fastForward;
    services.heldShot = options.shot;
    services.sceneKnobs.heldMessageAlpha = static_cast<float>(options.messageAlpha);
    services.sceneKnobs.referenceDraw = options.referenceDraw;
    services.sceneKnobs.fullSizeSky = options.fullSizeSky;
    services.sceneKnobs.fullColourSky = options.fullColourSky;
    return services;
}

int GroundSourceOf(const SettingsStore& store, const Options& options)
{
    if (const auto& given = options.overrides.Number(Setting::BGType)) return static_cast<int>(*given);
    return static_cast<int>(StoredVersionCurrent(store) ? StoredNumber(store, Setting::BGType)
                                                        : DescriptorOf(Setting::BGType).def);
}

std::unique_ptr<TarvoView> StartView(const ViewServices& base, HostSurface* surface, CaptureSource* capture,
                                     AssetShelf* shelf)
{
    ViewServices services = base;
    services.surface = surface;
    services.captureScreen = CaptureUnderView;
    services.captureUser = capture;
    services.desktopPicture = DesktopPictureOnX;
    services.desktopUser = surface;
    services.shelf = shelf;
    auto view = std::make_unique<TarvoView>(services);
    int w = 0, h = 0;
    surface->MakeCurrent();
    surface->GetSize(&w, &h);
    if (!view->initWithFrame(VIEW_RECT{0.0, 0.0, static_cast<double>(w), static_cast<double>(h)},
                             surface->isPreview)) {
        Say("the view could not be created");
        return nullptr;
    }
    view->startAnimation();
    return view;
}

int RunInteractive(const Options& options)
{
    InstallQuitSignals();
    std::string error;
    std::vector<HostSurface> surfaces;
    std::vector<CapturedScreen> roots;
    SettingsStore store(SettingsFilePath());
    ViewServices base = BaseServices(options, &store);
    SettingOverrides overrides = options.overrides;
    if (const auto folder = XscreensaverPictureFolder(store, options)) overrides.Text(Setting::BGPath) = *folder;
    base.overrides = &overrides;
    // the screen is read only when it will be the ground, and before any window maps
    bool haveRoot = false;
    std::string whyNone;
    if (options.mode != RunMode::XWindow && GroundSourceOf(store, options) == 0)
        haveRoot = ReadScreenBeforeViews(&roots, &whyNone);
    if (options.mode == RunMode::XWindow) {
        HostSurface surface = CreateXWindowSurface(options.windowId, options.root, &error);
        if (surface.valid()) surfaces.push_back(surface);
    } else {
        WindowRequest request;
        request.fullscreen = options.mode == RunMode::Fullscreen;
        request.shareObjects = options.assetSharing == AssetSharing::All;
        if (options.sizeGiven) {
            request.width = options.width;
            request.height = options.height;
        }
        surfaces = CreateSdlSurfaces(request, &error);
    }
    if (surfaces.empty()) {
        Say(Report{"", "cannot open a window", error});
        return 1;
    }
    // a box in a window of Tarvo's own; a locked screen (xscreensaver's
    // window) must never show one, where nobody could press its OK
    SetAlertMode(options.mode == RunMode::XWindow ? AlertMode::StandardError : AlertMode::Dialog);

    // declared before the views, which hold what it lists, so that it outlives them
    AssetShelf shelf;
    for (const HostSurface& surface : surfaces)
        shelf.keepDecoded = shelf.keepDecoded || surface.shareGroup != surfaces.front().shareGroup;
    std::vector<std::unique_ptr<TarvoView>> views;
    std::vector<CaptureSource> captures(surfaces.size());
    for (size_t i = 0; i < surfaces.size(); ++i) {
        captures[i].shots = haveRoot ? &roots : nullptr;
        captures[i].surface = &surfaces[i];
        captures[i].whyNone = whyNone;
        std::unique_ptr<TarvoView> view =
            StartView(base, &surfaces[i], &captures[i], options.assetSharing != AssetSharing::None ? &shelf : nullptr);
        if (view != nullptr) views.push_back(std::move(view));
    }

    roots.clear();  // every view has taken its part

    FrameReport report;
    const auto interval = std::chrono::microseconds(options.delayMicros > 0 ? options.delayMicros : 0);
    auto next = std::chrono::steady_clock::now();
    bool running = !views.empty();
    while (running && !QuitRequested()) {
        for (size_t i = 0; i < views.size() && running; ++i) {
            TarvoView& view = *views[i];
            const SurfaceEvent event = view.glView->Poll();
            if (event == SurfaceEvent::Quit) running = false;
            if (event == SurfaceEvent::Resized) {
                int w = 0, h = 0;
                view.glView->GetSize(&w, &h);
                view.setFrameSize(w, h);
            }
        }
        if (!running || QuitRequested()) break;
        PumpAlerts();
        for (auto& view : views)
            if (view->animating) view->animateOneFrame();
        if (options.frameReport) report.Tick(views);
        next += interval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // never try to catch up after a stall
        // A host interval shorter than a view's own (--delay 0 is
        // xscreensaver's fastest) would call views that draw nothing: sleep
        // until the soonest view is due instead of spinning a core.
        double soonest = -1.0;
        for (const auto& view : views)
            if (view->animating) soonest = soonest < 0.0 ? view->SecondsUntilNextFrame()
                                                        : std::min(soonest, view->SecondsUntilNextFrame());
        if (soonest > 0.0) {
            const auto due = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(soonest + kDueMargin));
            if (due > next) next = due;
        }
        std::this_thread::sleep_until(next);
    }

    views.clear();  // each view's teardown runs with its own context current
    for (HostSurface& surface : surfaces) surface.Destroy();
    EndAlerts();
    return 0;
}

int RunHeadless(const Options& options)
{
    // a process may hold more than one run (the tests): each counts its own
    const unsigned failedBefore = DecodeFailureCount();
    std::string error;
    HostSurface surface = CreateEglSurface(options.width, options.height, &error);
    if (!surface.valid()) {
        Say(Report{"", "no headless OpenGL", error});
        return 1;
    }
    if (!surface.MakeCurrent()) {
        Say("the headless OpenGL context cannot be made current");
        surface.Destroy();
        return 1;
    }

    SettingsStore store(SettingsFilePath());
    ViewServices services = BaseServices(options, &store);
    SimulatedClock clock;
    clock.now = 1000.0;
    services.clock = ReadSimulatedClock;
    services.clockUser = &clock;
    services.surface = &surface;
    services.desktopPicture = DesktopPictureOf;  // no screen to capture headless
    services.desktopUser = &surface;

    int status = 0;
    {
        TarvoView view(services);
        if (!view.initWithFrame(VIEW_RECT{0.0, 0.0, static_cast<double>(options.width),
                                          static_cast<double>(options.height)},
                                false)) {
            Say("the view could not be created");
            surface.Destroy();
            return 1;
        }
        view.startAnimation();
        const long calls = std::max(1L, std::lround(options.seconds / TarvoView::kAnimationInterval));
        const bool showProgress = isatty(STDERR_FILENO) != 0 && calls > 35 * 5;
        for (long i = 0; i < calls && !QuitRequested(); ++i) {
            clock.now += TarvoView::kAnimationInterval;
            view.animateOneFrame();
            if (showProgress && (i % 35 == 0 || i + 1 == calls)) {
                char line[64] = {};
                std::snprintf(line, sizeof line, "rendering %.1f of %.1f s", (i + 1) * TarvoView::kAnimationInterval,
                              options.seconds);
                SayProgress(line);
            }
        }
        EndProgress();
        if (QuitRequested()) {
            // asked to stop: no picture of a run that did not finish; the view's
            // teardown runs as it leaves this block
            Say("stopped by a signal; " + options.outputPath + " is not written");
            status = 1;
        }

        if (status == 0) status = WriteRenderResults(view, options, failedBefore);
    }
    surface.Destroy();
    return status;
}
