// The host view's life cycle: settings read key by key with the version reset,
// the screen decision, frame pacing, the OpenGL set-up, the scene's creation
// and teardown.
#include "host/TarvoView.h"

#include "host/FpsMeter.h"
#include "host/GroundPicture.h"
#include "host/StoredSettings.h"
#include "platform/Clock.h"
#include "platform/Report.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// At most one drawn frame per 1/60 s, compared in single precision.
constexpr double kMinFrameInterval = static_cast<double>(1.0f / 60.0f);
constexpr double kStallSeconds = 2.0;

void CopyPath(char* out, const std::string& text)
{
    const size_t n = text.size() < static_cast<size_t>(kPathSize - 1) ? text.size() : kPathSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void SetSelection(SETTINGS* s, const std::string& text)
{
    delete[] s->dataSelection;
    s->selectionSize = static_cast<int64_t>(text.size()) + 1;
    s->dataSelection = new char[text.size() + 1];
    std::memcpy(s->dataSelection, text.c_str(), text.size() + 1);
}

}  // namespace

TarvoView::TarvoView(ViewServices services) : services_(std::move(services)) {}

TarvoView::~TarvoView()
{
    if (glView != nullptr) glView->MakeCurrent();
    if (ssMain != nullptr) {
        ssMain->Cleanup();
        delete ssMain;  // its destructor cleans up again and finds nothing left
        ssMain = nullptr;
    }
    delete[] mySettings.dataSelection;
    mySettings.dataSelection = nullptr;
    // DeskTex is destroyed after this body, while the context is still current
}

double TarvoView::Now() const
{
    return services_.clock != nullptr ? services_.clock(services_.clockUser) : MonotonicSeconds();
}

bool TarvoView::initWithFrame(VIEW_RECT frame, bool preview)
{
    if (services_.surface == nullptr || !services_.surface->valid() || services_.store == nullptr) return false;
    isPreview = preview;
    glView = services_.surface;
    viewAllocated = true;
    glReady = false;

    ReadSettings();
    ApplyOverrides();
    if (mySettings.NUM_CARS > 5) mySettings.NUM_CARS = 5;  // there is no lower clamp

    Scrn = frame;
    ThisScreenIsOn = true;
    initialized = false;

    std::string noCapture;  // why the screen is not the ground, when the user is to know
    if (mySettings.BGTYPE == 0) {
        DeskTex.texID = 0;
        if (services_.captureScreen != nullptr && glView->MakeCurrent())
            DeskTex.texID =
                services_.captureScreen(services_.captureUser, isPreview ? 0 : mySettings.BGRES, &noCapture);
        if (DeskTex.texID == 0) mySettings.BGTYPE = 1;  // for this run only; the stored value stays
        DeskTex.opaque = DeskTex.texID != 0;            // a screen has nothing translucent
    }
    StartGroundPicture();
    // under xscreensaver this line is its log's answer to "why not my screen?"
    if (DeskTex.texID == 0 && !noCapture.empty())
        Say(Report{"", "the screen is not the ground",
                   noCapture + "; the ground is " + (groundFile_.empty() ? std::string("plain") : groundFile_)});
    return true;
}

void TarvoView::ReadSettings()
{
    // A file of another version is reset first (the old one kept), so that
    // what follows reads the defaults it wrote.
    if (!StoredVersionCurrent(*services_.store)) ResetSettings();
    // kinds and ranges are checked as the values are read; the lines for the
    // user were printed once for the process when the file was loaded
    const SettingsStore& store = *services_.store;
    MainMonitorOnly = StoredSwitch(store, Setting::MainMonitorOnly);
    SetSelection(&mySettings, StoredText(store, Setting::CarSelection));
    mySettings.BGTYPE = static_cast<int32_t>(StoredNumber(store, Setting::BGType));
    mySettings.BGRES = static_cast<int32_t>(StoredNumber(store, Setting::BGRes));
    CopyPath(mySettings.BGPath, StoredPath(store, Setting::BGPath));
    mySettings.TILEBG = StoredSwitch(store, Setting::TileBG);
    mySettings.WANTSKY = StoredSwitch(store, Setting::WantSky);
    mySettings.NUM_CARS = StoredNumber(store, Setting::NumCars);
    mySettings.NUM_SKIDS = StoredNumber(store, Setting::NumSkids);
    mySettings.CARSIZE = StoredNumber(store, Setting::CarSize);
    mySettings.SHOWMESSAGES = StoredSwitch(store, Setting::ShowMessages);

    // The second car folder is not one of the stored settings of the scene:
    // the configuration window may point it elsewhere ("CarFolder").
    const std::string carFolder = StoredPath(store, Setting::CarFolder);
    CopyPath(mySettings.dataPath2, carFolder.empty() ? services_.userCarFolder : carFolder);
}

void TarvoView::ResetSettings()
{
    for (const std::string& line : ResetStoredSettings(services_.store)) Say(line);
}

void TarvoView::ApplyOverrides()
{
    if (services_.overrides == nullptr) return;
    const SettingOverrides& o = *services_.overrides;
    if (const auto& v = o.Number(Setting::NumCars)) mySettings.NUM_CARS = *v;
    if (const auto& v = o.Number(Setting::CarSize)) mySettings.CARSIZE = *v;
    if (const auto& v = o.Number(Setting::NumSkids)) mySettings.NUM_SKIDS = *v;
    if (const auto& v = o.Number(Setting::BGType)) mySettings.BGTYPE = static_cast<int32_t>(*v);
    if (const auto& v = o.Number(Setting::BGRes)) mySettings.BGRES = static_cast<int32_t>(*v);
    if (const auto& v = o.Text(Setting::BGPath)) CopyPath(mySettings.BGPath, *v);
    if (const auto& v = o.Switch(Setting::TileBG)) mySettings.TILEBG = *v;
    if (const auto& v = o.Switch(Setting::WantSky)) mySettings.WANTSKY = *v;
    if (const auto& v = o.Switch(Setting::MainMonitorOnly)) MainMonitorOnly = *v;
    if (const auto& v = o.Switch(Setting::ShowMessages)) mySettings.SHOWMESSAGES = *v;
}

void TarvoView::startAnimation()
{
    ThisScreenIsOn = true;
    if (MainMonitorOnly && !glView->onMainScreen) ThisScreenIsOn = false;
    // every screen starts black, animated or not
    if (glView->MakeCurrent()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glView->Present();
    }
    animating = true;
}

void TarvoView::stopAnimation() { animating = false; }

void TarvoView::animateOneFrame()
{
    if (!ThisScreenIsOn) {
        stopAnimation();
        return;
    }
    if (!glView->MakeCurrent()) return;
    if (!glReady) {
        glInit();
        glReady = true;
    }
    if (!initialized) {
        mainSetup();
        initialized = true;  // whatever mainSetup returned
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // On the wall clock the first frame follows the set-up at once, as
        // one frame interval after it: waiting for the next call showed
        // nothing for a frame. A simulated clock has not moved since the
        // set-up, and its runs keep their frames.
        if (services_.clock == nullptr) animtime = Now() - kAnimationInterval;
    }
    if (!fastForwarded_) {
        fastForwarded_ = true;
        if (services_.fastForward > 0.0 && ssMain != nullptr) {
            FastForward();
            animtime = Now();
            return;
        }
    }

    const double now = Now();
    const double dt = now - animtime;
    if (dt > kStallSeconds) {
        // a sleeping machine or a slow set-up costs one skipped frame, not one huge step
        animtime = now;
        return;
    }
    if (dt > kMinFrameInterval) {
        animtime = now;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (ssMain != nullptr) ssMain->Update(dt);
        glReshape();
        if (ssMain != nullptr) ssMain->Draw();
        HoldShotOnceReady();
        if (services_.showFps) DrawFpsCorner(&fpsMeter, now, dt, static_cast<int>(Scrn.width), static_cast<int>(Scrn.height));
        glView->Present();
        ++framesPresented;
    }
}

double TarvoView::SecondsUntilNextFrame() const
{
    if (!initialized) return 0.0;
    return animtime + kMinFrameInterval - Now();
}

void TarvoView::FastForward()
{
    // Frames of the fixed interval, each a whole step of the scene with
    // nothing drawn; the held shot comes in 3 s before the end, so that the
    // camera has eased into it by the first shown frame.
    const long frames = std::lround(services_.fastForward / kAnimationInterval);
    for (long i = 0; i < frames; ++i) {
        ssMain->Update(kAnimationInterval);
        glReshape();
        ssMain->Advance();
        if (frames - i <= 105) HoldShotOnceReady();
    }
}

void TarvoView::HoldShotOnceReady()
{
    if (services_.heldShot < 0 || shotHeld_ || ssMain == nullptr || !ssMain->worldMoving) return;
    ssMain->world->camera.HoldShot(ssMain->world, services_.heldShot);
    shotHeld_ = true;
}

void TarvoView::setFrameSize(double width, double height)
{
    Scrn.width = width;
    Scrn.height = height;
    glReady = false;  // the next frame runs glInit with the new size
}

void TarvoView::glInit()
{
    int w = 0, h = 0;
    glView->GetSize(&w, &h);
    Scrn.width = w;
    Scrn.height = h;
    glViewport(0, 0, static_cast<GLsizei>(Scrn.width), static_cast<GLsizei>(Scrn.height));
    if (ssMain != nullptr) ssMain->SetSize(static_cast<int>(Scrn.width), static_cast<int>(Scrn.height));
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glReshape();
}

void TarvoView::glReshape()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = Scrn.height > 0.0 ? static_cast<float>(Scrn.width) / static_cast<float>(Scrn.height) : 1.0f;
    gluPerspective(45.0, aspect, 1.0, 120.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool TarvoView::mainSetup()
{
    int w = 0, h = 0;
    glView->GetSize(&w, &h);
    Scrn.width = w;
    Scrn.height = h;
    srand(services_.seed != nullptr ? *services_.seed : static_cast<unsigned>(WallClockSeconds()));

    if (ssMain != nullptr) {
        ssMain->Cleanup();
        delete ssMain;
    }
    ssMain = new SSMAIN;
    ssMain->knobs = services_.sceneKnobs;
    ssMain->shelf = services_.shelf;
    ssMain->shareGroup = glView->shareGroup;

    std::string folder = services_.resourceFolder.substr(0, kPathSize - 1);
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (!ssMain->Setup(isPreview, static_cast<int>(Scrn.width), static_cast<int>(Scrn.height), &mySettings,
                       folder.c_str()))
        return false;  // the scene stays, and later frames still update and draw it

    ObtainGroundPicture();
    ssMain->SetGround(DeskTex.texID, DeskTex.texID == 0 || DeskTex.opaque);  // no picture: plain white
    animtime = Now();
    return true;
}

GroundPictureRequest TarvoView::GroundRequest() const
{
    GroundPictureRequest request;
    request.bgType = mySettings.BGTYPE;
    request.detail = isPreview ? 0 : mySettings.BGRES;
    request.bgPath = mySettings.BGPath;
    request.resourceFolder = services_.resourceFolder;
    request.overridePath = services_.backgroundPath;
    request.screenNumber = glView->screenNumber;
    request.desktopPicture = services_.desktopPicture;
    request.desktopUser = services_.desktopUser;
    return request;
}

// The ground's file is chosen and its decode started as soon as the view has
// its settings and context: it decodes while the scene is set up.
void TarvoView::StartGroundPicture()
{
    const GroundPictureRequest request = GroundRequest();
    if (request.overridePath.empty() && request.bgType != 1) return;
    groundFile_ = GroundPictureFile(request);
    if (!groundFile_.empty() && glView->MakeCurrent()) StartPicFile(groundFile_.c_str(), request.detail, &startedGround_);
}

void TarvoView::ObtainGroundPicture()
{
    GroundPictureRequest request = GroundRequest();
    request.chosenFile = groundFile_;
    request.started = &startedGround_;
    LoadGroundPicture(request, &DeskTex);
}
