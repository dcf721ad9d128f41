// The scene driver: set-up from the settings, the per-frame step and the draw
// in its fixed order, and the teardown.
#include "scene/SSMain.h"

#include "data/ResourceTextures.h"
#include "image/Texture.h"
#include "maths/ViewMatrices.h"
#include "scene/FrameState.h"
#include "world/MainClass.h"

#include <GL/gl.h>

#include <cstring>

namespace {

constexpr int kShadowTexture = 8;  // the car shadow among the resource textures

void AppendSlash(char* path)
{
    const size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] != '/') {
        if (n + 1 < static_cast<size_t>(kPathSize)) {
            path[n] = '/';
            path[n + 1] = '\0';
        }
    }
}

}  // namespace

void InitLights()
{
    // the light every frame's view record carries: a point light at the viewer
    LoadLight(FrameLight());
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

SSMAIN::~SSMAIN() { Cleanup(); }

bool SSMAIN::Setup(bool previewPane, int w, int h, SETTINGS* s, const char* resourceFolder)
{
    preview = previewPane;
    settings = s;
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    char folder[kPathSize] = {};
    std::strncpy(folder, resourceFolder != nullptr ? resourceFolder : "", kPathSize - 2);
    AppendSlash(folder);
    std::memcpy(settings->dataPath, folder, sizeof folder);
    if (settings->dataPath2[0] == '\0') std::strcpy(settings->dataPath2, "/");
    else AppendSlash(settings->dataPath2);

    farPlane = 3000.0f;

    delete world;  // its destructor releases the catalogue and everything else
    world = new MAINCLASS;

    ReleaseResourceTextures();

    char archive[kPathSize + 32] = {};
    std::strcpy(archive, folder);
    std::strcat(archive, "quillmoor.works");
    if (!LoadResourceTextures(archive))
        return false;  // no size and no lights: the host reports the failure by its result only

    width = w;
    height = h;
    InitLights();
    ready = true;
    return true;
}

void SSMAIN::SetSize(int w, int h)
{
    width = w;
    height = h;
}

void SSMAIN::SetGround(uint32_t texture, bool opaque)
{
    groundTexture = texture;
    groundOpaque = opaque;
    stillFrame.Drop();
    // the layer's copies hold the old picture: painted again from the new one
    if (world != nullptr && worldReady) markLayer.Reset(*world, groundTexture, settings->TILEBG);
}

void SSMAIN::Update(double dt)
{
    frameTime = dt;
    elapsed += dt;
}

void SSMAIN::ReshapeAndZoom(float zoom, float far)
{
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    frameView.projection = PerspectiveMatrix(zoom * 45.0f, aspect, 0.25, far);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(frameView.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SSMAIN::MakeView()
{
    frameView.viewport[0] = 0;
    frameView.viewport[1] = 0;
    frameView.viewport[2] = width;
    frameView.viewport[3] = height;
    frameView.lit = true;  // since Setup; every draw that switches it off puts it back
    frameView.fogged = darkening.folded;
    frameView.Look(world != nullptr ? world->camera.ViewMatrix() : MATRIX());
}

bool SSMAIN::Prepare(bool drawn)
{
    glLoadIdentity();
    // the stencil holds the cars' marks; cleared with the depth it shares a buffer with
    if (drawn) {
        const float* clear = frameView.clearColour;
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // A scene whose set-up failed has no size, lights or textures to draw
    // with: it shows the black frame the host cleared.
    if (!ready) return false;
    // The message darkening at full opacity hides the whole scene: the world
    // still steps, but its frame is the opaque black the darkening would leave.
    plan.overlay = !preview && (settings == nullptr || settings->SHOWMESSAGES);
    const MessageStep message = plan.overlay && !knobs.referenceDraw ? NextMessage(frameTime) : MessageStep{};
    darkening.covered = !drawn || (message.drawn && message.alpha >= 1.0f);
    if (drawn) {
        if (!darkening.covered && message.drawn) BeginDarkening(message.alpha);  // the clear colour is black
        if (darkening.covered) {
            const float* clear = frameView.clearColour;
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(clear[0], clear[1], clear[2], clear[3]);
        }
        glEnable(GL_TEXTURE_2D);
    }
    // the ground's bounds are measured from this projection
    ReshapeAndZoom(1.0f, farPlane);

    plan.setUpNow = false;
    if (world == nullptr) return true;
    // A world without car types is set up again only when it asks to be.
    if (worldReady && world->SetupDue()) worldReady = false;
    // The ground's bounds come from the projection alone: the first set-up
    // need not wait for the first frame to measure them. The world then makes
    // its first step in the next frame, as it would had it been set up there,
    // and the sky comes in on the same frame as then.
    plan.setUpNow = !worldReady && !world->boundsValid;
    if (plan.setUpNow) world->GetBounds(frameView.projection);
    if (!worldReady && world->boundsValid) {
        world->shadowTexture = textureCount > kShadowTexture ? textures[kShadowTexture].texID : 0;
        // The sky is hidden under the overview's ground until the first
        // cut at 15 s: it is loaded after the first frames with cars.
        world->deferSky = true;
        world->shelf = shelf;
        world->shareGroup = shareGroup;
        world->skyPictures = {knobs.fullSizeSky ? 0 : SkyHalvingsFor(height), knobs.fullColourSky};
        worldReady = world->Setup(settings);
        stillFrame.Drop();  // a new ring, other marks
        if (worldReady) markLayer.Reset(*world, groundTexture, settings->TILEBG);
        skyDue = worldReady && settings->WANTSKY ? (plan.setUpNow ? 3 : 2) : -1;
        if (skyDue >= 0) world->StartSkyDecode();
    }
    if (worldReady && skyDue >= 0 && skyDue-- == 0 && !world->SetupSky()) settings->WANTSKY = false;
    return true;
}

void SSMAIN::Step()
{
    if (world != nullptr) {
        if (worldReady && !plan.setUpNow) world->Move(frameTime, elapsed);
        worldMoving = worldReady && !plan.setUpNow;
        world->camera.Move(world, frameTime);
    }
    if (plan.overlay) StepOverlay();
}

void SSMAIN::Render()
{
    MakeView();
    LoadFrameState(frameView);
    if (world != nullptr) {
        world->GetBounds(frameView.projection);
        const bool sky = worldReady && settings->WANTSKY;
        if (worldReady && markLayer.tiled() != settings->TILEBG)
            markLayer.Reset(*world, groundTexture, settings->TILEBG);
        if (worldReady && !darkening.covered && MarkLayerUsed()) markLayer.Update(*world);
        world->plainDraw = knobs.referenceDraw;
        plan.bodiesFirst = false;
        const int32_t firstSkid = darkening.covered ? 0 : DrawUnderMovingParts(frameView, sky);
        if (worldReady && !darkening.covered) {
            glEnable(GL_CULL_FACE);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glPushMatrix();
            world->Draw(frameView, frameTime, firstSkid, GroundLayerHolds(), plan.bodiesFirst);
            glPopMatrix();
            glDisable(GL_CULL_FACE);
        }
    }
    if (plan.overlay) DrawOverlay();
    EndDarkening();  // a frame without the overlay ends it here
    darkening.covered = false;
    darkening.folded = false;
    glDisable(GL_TEXTURE_2D);
}

void SSMAIN::Draw()
{
    if (!Prepare(true)) return;
    Step();
    Render();
}

void SSMAIN::Advance()
{
    if (!Prepare(false)) return;
    Step();
    darkening.covered = false;
}

void SSMAIN::Cleanup()
{
    stillFrame.Release();
    markLayer.Release();
    stillWatch.lastKeyValid = false;
    settings = nullptr;
    if (world != nullptr) {
        world->CleanupDataList();
        world->Cleanup();
        delete world;  // its destructor repeats both, harmlessly
        world = nullptr;
    }
    ReleaseResourceTextures();
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
}
