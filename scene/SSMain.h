// The scene: one per host view. It loads its resource textures, owns the world
// with its camera, and draws each frame in a fixed order: projection, world
// step, camera, frustum, sky, ground picture, cars and skid marks, overlay.
#pragma once

#include "scene/MarkLayer.h"
#include "scene/SceneKnobs.h"
#include "scene/StillFrame.h"

#include "maths/NiftyMaths.h"
#include "maths/Settings.h"
#include "world/FrameView.h"

#include <cstdint>
#include <memory>

class AssetShelf;
struct MAINCLASS;
struct Texture;
struct TextureSet;

struct SSMAIN {
    double elapsed = 0.0;
    double frameTime = 0.0;
    int32_t width = 0;
    int32_t height = 0;
    bool preview = false;
    float bannerTimer = 130.0f;
    bool bannerShown = false;
    bool bannerAtTop = false;
    point2d bannerPos = {0.0f, -35.0f};  // below the visible area until first shown
    uint32_t messageIndex = 5;
    float messageTimer = 100.0f;
    float messageAlpha = 0.0f;
    bool worldReady = false;
    bool worldMoving = false;  // set up, and stepped at least once
    int32_t textureCount = 0;
    Texture* textures = nullptr;  // resource textures, index = lump number; those of textureSet
    std::shared_ptr<TextureSet> textureSet;  // held, perhaps with the scenes of other views
    MAINCLASS* world = nullptr;   // owned
    float farPlane = 0.0f;
    SETTINGS* settings = nullptr;  // borrowed from the host
    uint32_t groundTexture = 0;    // the host's ground picture; given by SetGround
    bool groundOpaque = false;     // no texel of the ground picture is translucent
    bool ready = false;            // Setup succeeded: the scene has its size, lights and textures
    SceneKnobs knobs;  // the host's, for measuring and checking the drawing
    // This frame's message darkening (Darkening.cpp).
    struct Darkening {
        bool covered = false;  // opaque: nothing under it is drawn
        bool folded = false;   // partial, and applied by the scene's own draws
        float kept = 1.0f;     // the share of each colour the partial darkening keeps
    };
    Darkening darkening;
    // What Prepare decided for the rest of its frame.
    struct FramePlan {
        bool overlay = false;        // the banner and the message are stepped and drawn
        bool setUpNow = false;       // the world was set up before its bounds were measured: it steps from the next frame
        bool messageDrawn = false;   // the overlay's step left a message to draw
        bool bodiesFirst = false;    // the cars' bodies went before the ground, marked in the stencil
    };
    FramePlan plan;
    int32_t skyDue = -1;             // frames until the world's sky is loaded; -1 = loaded or not wanted
    // What other views of the process already loaded (null: the scene loads
    // its own), and the OpenGL share group of this scene's context.
    AssetShelf* shelf = nullptr;
    uint64_t shareGroup = 0;
    // What lies under the moving parts while the camera holds still
    // (StillFrame.cpp).
    StillFrame stillFrame;
    // Whether it held still: the key of the last frame drawn; and how many
    // frames started from the copy.
    struct StillFrameWatch {
        StillFrameKey lastKey;
        bool lastKeyValid = false;
        int64_t framesFromCopy = 0;
    };
    StillFrameWatch stillWatch;
    // The settled skid marks, painted once into copies of the ground's tiles (MarkLayer.cpp).
    MarkLayer markLayer;
    // The layer serves an opaque ground drawn the economical way; a ground
    // with translucent texels is blended over the sky, which the marks
    // darken too, so its marks stay strips.
    bool MarkLayerUsed() const { return !knobs.referenceDraw && groundOpaque; }
    // The layer the ground's draw takes, and the slots it holds; null when none.
    const MarkLayer* GroundLayer() const { return MarkLayerUsed() && markLayer.shown() ? &markLayer : nullptr; }
    const uint8_t* GroundLayerHolds() const { return GroundLayer() != nullptr ? markLayer.Holds() : nullptr; }
    // What this frame is seen through: the projection from Prepare, the
    // camera's part and the rest from Render's start. Every draw takes it.
    FrameView frameView;

    SSMAIN() = default;
    ~SSMAIN();
    SSMAIN(const SSMAIN&) = delete;
    SSMAIN& operator=(const SSMAIN&) = delete;

    bool Setup(bool preview, int width, int height, SETTINGS* settings, const char* resourceFolder);
    void SetSize(int width, int height);
    // A new ground picture, perhaps under the name of the one it replaces:
    // no copy of a still frame shows the old one.
    void SetGround(uint32_t texture, bool opaque);
    void Update(double dt);
    // A frame in three parts, made in this order by Draw. Prepare: the
    // projection and, when due, the world's set-up (which uploads car types
    // and the sky), with the clears and the darkening when the frame is drawn;
    // false for a scene that has nothing to draw with. Step: the world's
    // step, the camera and the overlay's timers, with no OpenGL. Render: the
    // view, the culling planes and every draw.
    bool Prepare(bool drawn);
    void Step();
    void Render();
    void Draw();
    // A frame stepped and not drawn (a fast-forward): the pictures that
    // follow are those the drawn frames would have led to.
    void Advance();
    void Cleanup();  // safe to call twice
    // The resource archive's textures, loaded or taken from the shelf; the
    // textures of a failed load are kept for the overlay all the same
    // (SceneAssets.cpp).
    bool LoadResourceTextures(const char* archive);
    bool UploadSharedDecode(const char* archive);
    void ReleaseResourceTextures();
    void ReshapeAndZoom(float zoom, float farPlane);  // into the view record, and loaded
    void MakeView();  // the frame's view record from the projection, the camera and the size
    void DoOverlay();    // StepOverlay, then DrawOverlay
    void StepOverlay();  // the banner's and the message's timers, by frameTime
    void DrawOverlay();
    // Scales what is drawn until EndDarkening as a quad of this opacity over it would.
    void BeginDarkening(float alpha);
    void EndDarkening();
    void DrawGround(const FrameView& view) const;
    // The sky and the ground with no fill that the picture does not need.
    // bodiesMarked: the cars' bodies are drawn and marked in the stencil, and
    // the ground and sky fill only what they leave.
    void DrawSkyAndGround(const FrameView& view, bool sky, bool bodiesMarked = false) const;
    // The sky and the ground, and the skid marks of the slots below the
    // slot returned, which the world's draw then starts from.
    int32_t DrawUnderMovingParts(const FrameView& view, bool sky);
    // The cars' bodies, when they may go before the ground: in a moving
    // shot, where nothing of the frame is kept for the next, over an opaque
    // ground. True when drawn.
    bool DrawBodiesFirst(const FrameView& view);

    // The message's timer and opacity after a frame of dt, and whether it is drawn.
    struct MessageStep {
        float timer = 0.0f;
        float alpha = 0.0f;
        bool drawn = false;
    };
    MessageStep NextMessage(double dt) const;
};

void InitLights();
