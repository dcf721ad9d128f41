// The host view: one per screen. It reads the stored settings, builds one
// scene on its first frame, paces frames (at most one per 1/60 s, a frame
// skipped after a gap above 2 s), and tears the scene down at the end. It only
// reaches the platform through the services handed to it.
#pragma once

#include "host/CommandLine.h"
#include "host/FrameRate.h"
#include "host/GroundPicture.h"
#include "image/Pics.h"
#include "image/Texture.h"
#include "maths/Misc.h"
#include "scene/SSMain.h"

#include <cstdint>
#include <string>

class AssetShelf;
struct HostSurface;
class SettingsStore;

// What the host driver hands to each view.
struct ViewServices {
    HostSurface* surface = nullptr;        // the view's OpenGL surface; borrowed
    SettingsStore* store = nullptr;        // the preferences store; borrowed
    double (*clock)(void* user) = nullptr; // seconds, increasing; null: the monotonic clock
    void* clockUser = nullptr;
    const uint32_t* seed = nullptr;        // replaces the time-based seed of srand (--seed)
    std::string resourceFolder;            // holds the archives and the bundled car types
    std::string userCarFolder;             // the second car folder
    const SettingOverrides* overrides = nullptr;  // command-line settings for this run only
    std::string backgroundPath;            // --background: this picture is the ground
    bool showFps = false;                  // -fps: frame rate in a corner
    // The screen as it was before the saver drew (ground source 0): fills a
    // texture of the current context and returns its name, or 0 for none,
    // with the reason in *why when the user is to be told.
    uint32_t (*captureScreen)(void* user, int detail, std::string* why) = nullptr;
    void* captureUser = nullptr;
    // The desktop's own picture for a screen (ground source 1), or "" for none.
    std::string (*desktopPicture)(void* user, int screenNumber) = nullptr;
    void* desktopUser = nullptr;
    // Measuring and checking the drawing.
    double fastForward = 0.0;        // seconds the scene steps, undrawn, before its first frame
    int heldShot = -1;               // camera shot held from the first frame with cars, -1 = none
    SceneKnobs sceneKnobs;           // handed to each scene the view builds
    // What the views of the process load once: car types, the scene's
    // textures and the sky, shared where their contexts share objects. Null:
    // the view loads its own. Borrowed; outlives the views.
    AssetShelf* shelf = nullptr;
};

struct VIEW_RECT {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class TarvoView {
public:
    bool MainMonitorOnly = false;
    bool ThisScreenIsOn = false;
    HostSurface* glView = nullptr;
    bool viewAllocated = false;
    bool glReady = false;
    bool initialized = false;
    SETTINGS mySettings;
    double animtime = 0.0;
    VIEW_RECT Scrn;
    SSMAIN* ssMain = nullptr;
    Texture DeskTex;

    bool isPreview = false;
    bool animating = false;  // between startAnimation and stopAnimation
    int64_t framesPresented = 0;
    FrameRateMeter fpsMeter;  // this view's own frames

    explicit TarvoView(ViewServices services);
    ~TarvoView();  // the teardown: scene cleaned up and deleted, DeskTex destroyed
    TarvoView(const TarvoView&) = delete;
    TarvoView& operator=(const TarvoView&) = delete;

    bool initWithFrame(VIEW_RECT frame, bool preview);
    void startAnimation();
    void stopAnimation();
    void animateOneFrame();
    // Seconds until animateOneFrame would draw again (0 or less: now), so
    // that a host asked for frames faster than the view draws them sleeps
    // instead of calling in vain.
    double SecondsUntilNextFrame() const;
    void setFrameSize(double width, double height);
    void glInit();
    void glReshape();
    bool mainSetup();

    static constexpr double kAnimationInterval = kFrameInterval;  // 1/35 s

private:
    ViewServices services_;
    double Now() const;
    void ReadSettings();
    void ResetSettings();
    void ApplyOverrides();
    GroundPictureRequest GroundRequest() const;
    void StartGroundPicture();
    void ObtainGroundPicture();
    void FastForward();
    void HoldShotOnceReady();
    std::string groundFile_;          // the ground's file, chosen once
    StartedPicture startedGround_;    // its decode, started with the view
    bool fastForwarded_ = false;
    bool shotHeld_ = false;
};

