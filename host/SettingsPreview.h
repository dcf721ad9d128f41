// The settings window's live preview: a view of its own whose settings come
// from the controls, never from the settings file, so that it follows every
// control before Save and Cancel leaves the file and the running screen savers
// as they were. A change sets up again only what it needs.
#pragma once

#include "host/SettingsSheet.h"
#include "platform/SettingsStore.h"

#include <memory>
#include <string>

struct HostSurface;
class TarvoView;

struct PreviewServices {
    HostSurface* surface = nullptr;  // the area drawn into; borrowed, its size is the preview's
    std::string resourceFolder;
    // The desktop's picture, shown for a screen capture too where the screen
    // could not be read before the window opened.
    std::string (*desktopPicture)(void* user, int screenNumber) = nullptr;
    void* desktopUser = nullptr;
    // The screen as it was before the window opened, as a texture of the
    // current context (0 for none); null where it was not read.
    uint32_t (*captureScreen)(void* user, int detail, std::string* why) = nullptr;
    void* captureUser = nullptr;
    double (*clock)(void* user) = nullptr;  // seconds; null: the monotonic clock
    void* clockUser = nullptr;
};

class SettingsPreview {
public:
    SettingsPreview();
    ~SettingsPreview();  // with the surface's context current
    SettingsPreview(const SettingsPreview&) = delete;
    SettingsPreview& operator=(const SettingsPreview&) = delete;

    // False when the view could not be made (no usable surface).
    bool Start(const PreviewServices& services, const PreviewChoice& choice);
    // Applies what differs from what is shown: tiling and the sky at once;
    // the ground picture and the world only when settled (no control is being
    // dragged), so that a slider moved across its range sets up one world.
    // Returns the work done (PreviewWork bits).
    unsigned Follow(const PreviewChoice& wanted, bool settled);
    // One frame of the view at the surface's current size.
    void Frame();

    const TarvoView* view() const { return view_.get(); }
    const PreviewChoice& shown() const { return shown_; }
    int worldBuilds() const { return worldBuilds_; }
    int groundLoads() const { return groundLoads_; }

private:
    void ApplyWorld(const PreviewChoice& wanted);
    void LoadGround(const PreviewChoice& wanted);

    SettingsStore store_;  // holds the version only: the view reads no user file
    PreviewServices services_;
    std::unique_ptr<TarvoView> view_;
    PreviewChoice shown_;
    int width_ = 0;
    int height_ = 0;
    bool groundPending_ = false;  // the first ground at the chosen detail, once the scene is built
    bool skyPending_ = false;     // the sky was switched on in a world set up without it
    int worldBuilds_ = 0;
    int groundLoads_ = 0;
};
