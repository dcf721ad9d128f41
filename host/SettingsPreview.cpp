// The live preview: a TarvoView on a store that holds nothing but the version,
// its settings record filled from the controls, its ground picture and its
// world set up again when a control that they depend on changes.
#include "host/SettingsPreview.h"

#include "host/GroundPicture.h"
#include "host/StoredSettings.h"
#include "host/TarvoView.h"
#include "platform/Surface.h"
#include "world/MainClass.h"

#include <GL/gl.h>

#include <cstring>

namespace {

void CopyPath(char* out, const std::string& text)
{
    const size_t n = text.size() < static_cast<size_t>(kPathSize - 1) ? text.size() : kPathSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Until the screen's copy is loaded, and where there is none, a screen
// capture shows the desktop's picture.
int ShownSource(int bgType) { return bgType == 0 ? 1 : bgType; }

}  // namespace

SettingsPreview::SettingsPreview() : store_(std::string()) {}

SettingsPreview::~SettingsPreview() { view_.reset(); }

bool SettingsPreview::Start(const PreviewServices& services, const PreviewChoice& choice)
{
    services_ = services;
    if (services_.surface == nullptr || !services_.surface->valid()) return false;
    store_.SetString("version", kSettingsVersion);  // so that the view resets and writes nothing
    ViewServices v;
    v.surface = services_.surface;
    v.store = &store_;
    v.resourceFolder = services_.resourceFolder;
    if (v.resourceFolder.empty() || v.resourceFolder.back() != '/') v.resourceFolder += '/';
    v.desktopPicture = services_.desktopPicture;
    v.desktopUser = services_.desktopUser;
    v.clock = services_.clock;
    v.clockUser = services_.clockUser;
    services_.surface->GetSize(&width_, &height_);
    view_ = std::make_unique<TarvoView>(v);
    if (!view_->initWithFrame({0.0, 0.0, static_cast<double>(width_), static_cast<double>(height_)}, true)) {
        view_.reset();
        return false;
    }
    SETTINGS& s = view_->mySettings;
    s.TILEBG = choice.tileBG;
    s.WANTSKY = choice.wantSky;
    s.BGTYPE = ShownSource(choice.bgType);
    s.BGRES = choice.bgRes;
    CopyPath(s.BGPath, choice.bgPath);
    ApplyWorld(choice);
    shown_ = choice;
    // the view loads its first ground at the preview's low detail, and the
    // screen's copy once the preview has settled
    groundPending_ = choice.bgRes != 0 || (choice.bgType == 0 && services_.captureScreen != nullptr);
    view_->startAnimation();
    return true;
}

void SettingsPreview::ApplyWorld(const PreviewChoice& wanted)
{
    SETTINGS& s = view_->mySettings;
    s.NUM_CARS = wanted.numCars;
    s.CARSIZE = wanted.carSize;
    s.NUM_SKIDS = wanted.numSkids;
    s.WANTSKY = wanted.wantSky;
    CopyPath(s.dataPath2, wanted.carFolder);
    // the world consumes the selection at its set-up
    delete[] s.dataSelection;
    s.selectionSize = static_cast<int64_t>(wanted.selection.size()) + 1;
    s.dataSelection = new char[wanted.selection.size() + 1];
    std::memcpy(s.dataSelection, wanted.selection.c_str(), wanted.selection.size() + 1);
    // the next frame sets the world up again in the bounds it has measured;
    // its catalogue and car types are loaded again at the new size
    if (view_->ssMain != nullptr) view_->ssMain->worldReady = false;
    shown_.numCars = wanted.numCars;
    shown_.carSize = wanted.carSize;
    shown_.numSkids = wanted.numSkids;
    shown_.carFolder = wanted.carFolder;
    shown_.selection = wanted.selection;
    // the files the world was set up from: left behind, a car type installed
    // meanwhile set the world up again on every frame, and nothing moved
    shown_.carFiles = wanted.carFiles;
    skyPending_ = false;
    ++worldBuilds_;
}

void SettingsPreview::LoadGround(const PreviewChoice& wanted)
{
    SETTINGS& s = view_->mySettings;
    s.BGTYPE = ShownSource(wanted.bgType);
    s.BGRES = wanted.bgRes;
    CopyPath(s.BGPath, wanted.bgPath);
    shown_.bgType = wanted.bgType;
    shown_.bgRes = wanted.bgRes;
    shown_.bgPath = wanted.bgPath;
    if (view_->ssMain == nullptr || !services_.surface->MakeCurrent()) return;  // the first frame loads it
    Texture& ground = view_->DeskTex;
    if (ground.texID != 0) glDeleteTextures(1, &ground.texID);
    ground.texID = 0;
    if (wanted.bgType == 0 && services_.captureScreen != nullptr) {
        std::string why;
        ground.texID = services_.captureScreen(services_.captureUser, wanted.bgRes, &why);
        ground.opaque = ground.texID != 0;
        if (ground.texID != 0) {
            view_->ssMain->SetGround(ground.texID, true);
            ++groundLoads_;
            return;
        }
        // a screen that read as nothing: the desktop's picture, as the saver shows
    }
    GroundPictureRequest request;
    request.bgType = s.BGTYPE;
    request.detail = wanted.bgRes;  // the detail chosen, which the preview is there to show
    request.bgPath = s.BGPath;
    request.resourceFolder = services_.resourceFolder;
    request.screenNumber = services_.surface->screenNumber;
    request.desktopPicture = services_.desktopPicture;
    request.desktopUser = services_.desktopUser;
    LoadGroundPicture(request, &ground);
    view_->ssMain->SetGround(ground.texID, ground.texID == 0 || ground.opaque);
    ++groundLoads_;
}

unsigned SettingsPreview::Follow(const PreviewChoice& wanted, bool settled)
{
    if (view_ == nullptr) return kPreviewNothing;
    unsigned work = PreviewChanges(shown_, wanted);
    unsigned done = kPreviewNothing;
    if ((work & kPreviewInPlace) != 0) {
        const MAINCLASS* const world = view_->ssMain != nullptr ? view_->ssMain->world : nullptr;
        // a world set up without the sky has no sky to show
        if (wanted.wantSky && !shown_.wantSky && world != nullptr && world->skyList == 0) skyPending_ = true;
        view_->mySettings.TILEBG = wanted.tileBG;
        view_->mySettings.WANTSKY = wanted.wantSky;
        shown_.tileBG = wanted.tileBG;
        shown_.wantSky = wanted.wantSky;
        done |= kPreviewInPlace;
    }
    if (!settled) return done;
    if (groundPending_ && view_->ssMain != nullptr) {
        groundPending_ = false;
        work |= kPreviewGround;
    }
    if ((work & kPreviewGround) != 0) {
        LoadGround(wanted);
        done |= kPreviewGround;
    }
    if ((work & kPreviewWorld) != 0 || skyPending_) {
        ApplyWorld(wanted);
        done |= kPreviewWorld;
    }
    return done;
}

void SettingsPreview::Frame()
{
    if (view_ == nullptr) return;
    int width = 0, height = 0;
    services_.surface->GetSize(&width, &height);
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        view_->setFrameSize(width, height);
    }
    view_->animateOneFrame();
}
