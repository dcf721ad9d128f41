// The world: the ground's extent, the cars, the ring of skid marks and the sky,
// built on the catalogue of car types found on disk. The scene creates it, sets it
// up once the ground is measured, and moves and draws it every frame.
#pragma once

#include "data/Catalogue.h"
#include "maths/NiftyMaths.h"
#include "maths/Settings.h"
#include "world/Camera.h"
#include "world/FrameView.h"
#include "world/Frustum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AssetShelf;
struct MS3D;
struct SkyAsset;
struct SkyDecode;
struct DecodedTextureSet;
class JobQueue;
struct ONECAR;
struct CARINFO;
struct Texture;

constexpr int kSkidPairs = 100;  // vertex pairs one skid mark can hold
constexpr int kSkidChunkPairs = 4;  // pairs of a mark kept together in the ring's store
// Vertices drawn in one call: many whole marks joined into one strip.
constexpr int kSkidBatchVertices = 16384;

// The sky's one load path. Its archive beside the resource textures, into
// path; false when the path does not fit.
bool SkyArchivePath(const SETTINGS& settings, char (&path)[kPathSize]);
// How a view's sky pictures are decoded: halved this often (SkyHalvingsFor),
// and packed at 2 bytes a texel, or kept at 8 bits a channel (the pictures
// the packed ones are checked against).
struct SkyPictures {
    int halvings = 0;
    bool fullColour = false;
};
// The sky model, read and scaled to the world, and its textures decoded as
// pictures says; no OpenGL is needed, so a worker may do it. One at a time,
// the smaller pictures are decoded at their upload (DecodeModel).
bool DecodeSky(const char* path, MS3D* model, DecodedTextureSet* textures, const SkyPictures& pictures = {},
               bool oneAtATime = false);
// How often the sky's pictures may be halved for a view this many pixels
// high and still give each of its pixels a texel of its own.
int SkyHalvingsFor(int viewHeight);
// The detail of a sky's shelf keys (AssetKey): views whose sky is decoded
// differently share none of it.
std::string SkyDetail(const SkyPictures& pictures);
// The sky model, scaled, into a display list drawn unlit with its textures;
// 0 when no list can be had.
uint32_t CompileSky(MS3D* model, Texture* textures, int textureCount);

struct SKIDPAIR {
    VECTOR3D left;
    VECTOR3D right;
};

// One slot of the skid-mark ring: a triangle strip of up to 100 vertex pairs,
// kept in the ring's store four pairs to a chunk (most marks hold about ten
// pairs: a slot of its own for a hundred would make a ring of 100,000 take
// 281 MB).
struct SKIDMARK {
    int32_t count = -1;            // index of the last pair in use, -1 = none
    bool active = false;           // drawn, and may fade
    int32_t fadeIndex = -1;        // pair now fading, -1 = not fading
    int32_t firstChunk = -1;       // its pairs in the store, -1 = none
    int32_t lastChunk = -1;
};

// Four pairs of a mark and their opacities (pair 0 of a mark is always 0).
// No initial values: the store is left untouched until a chunk is used.
struct SKIDCHUNK {
    SKIDPAIR points[kSkidChunkPairs];
    float alpha[kSkidChunkPairs];
    int32_t next;                  // the mark's next chunk, or the next free one; -1 = none
};

// The world gives its cars their types from the catalogue it is built on.
struct MAINCLASS : CATALOGUE {
    SETTINGS* settings = nullptr;  // the host's, not owned
    FRUSTUM frustum;               // of the projection alone, which the ground was measured from
    CAMERA camera;
    ONECAR* cars = nullptr;        // numCars, owned
    int32_t numCars = 0;
    SKIDMARK* skids = nullptr;     // numSkids slots, owned
    int32_t numSkids = 0;
    SKIDCHUNK* skidChunks = nullptr;  // the marks' pairs, numSkidChunks, owned
    int32_t numSkidChunks = 0;
    int32_t freeSkidChunk = -1;    // the first of the chunks given back
    int32_t unusedSkidChunks = 0;  // chunks from here on were never used
    int32_t nextSkid = 0;          // slot the next NewSkid hands out
    int32_t fadeSkid = 0;          // slot that starts fading at the next NewSkid
    float* skidBatch = nullptr;    // kSkidBatchVertices vertices of colour and position for drawing, owned
    // Everything drawn the plain way, for reference pictures: each skid mark
    // a strip of its own, each car's shadow before its body.
    bool plainDraw = false;
    int32_t stencilBits = 0;       // of the context's stencil buffer, read at Setup
    bool deferSky = false;         // Setup leaves the sky to a later SetupSky, after the first frames
    SkyPictures skyPictures;       // how the sky's pictures are decoded for the view
    // Car types and the sky already loaded by another view of the process
    // (null: this world loads its own), and the OpenGL share group of this
    // world's context; set by the scene before Setup.
    AssetShelf* shelf = nullptr;
    uint64_t shareGroup = 0;
    Texture* skyTextures = nullptr;  // owned
    uint32_t skyList = 0;            // display list of the sky, 0 = none
    std::shared_ptr<SkyAsset> sharedSky;  // when set, skyTextures and skyList are its
    uint32_t shadowTexture = 0;      // set by the scene before Setup
    float carScale = 0.25f;          // world units per car unit
    VECTOR3D bounds;                 // half-extents of the ground; y = 0
    bool boundsValid = false;

    // With no car type to give out the world runs without cars, says so once
    // and waits: the set-up is tried again when a car folder changes or after
    // a pause, never on every frame.
    bool carTypesMissing = false;
    float setupWait = 0.0f;          // seconds until the next attempt
    float folderCheckWait = 0.0f;    // seconds until the folders are looked at again
    int64_t folderTimes[2] = {0, 0}; // modification times (ns) of the folders at the last attempt
    bool toldNoCarTypes = false;
    std::vector<std::string> told;   // refusals of car data files already reported

    MAINCLASS() = default;
    ~MAINCLASS();
    MAINCLASS(const MAINCLASS&) = delete;
    MAINCLASS& operator=(const MAINCLASS&) = delete;

    void GetBounds(const MATRIX& projection);  // measures the ground once, from the projection
    bool Setup(SETTINGS* settings);  // true = world ready
    bool SetupCars();
    bool SetupSky();
    // Starts reading and decoding the sky on a worker, so that SetupSky, when
    // the sky is due, only uploads it, and puts it on the shelf. A sky already
    // on the shelf, and views whose contexts share nothing, leave it to
    // SetupSky.
    void StartSkyDecode();
    void Move(double frameTime, double elapsed);
    // The skid marks from slot firstSkid on (those below are on the screen
    // already), then the cars, seen through view.
    // With bodiesDrawn, DrawCarBodies has drawn the bodies before the ground:
    // the marks go only where no body is, and the shadows follow.
    void Draw(const FrameView& view, double frameTime, int32_t firstSkid = 0, const uint8_t* skipSkids = nullptr,
              bool bodiesDrawn = false);
    void DrawCars(const FrameView& view);
    // Car bodies drawn before the ground, sky and marks, which then fill only
    // the pixels no body covers: the same picture as the cars drawn over the
    // finished ground, for less work when cars fill much of the view. Each
    // body marks its pixels in the stencil's kCarMarks bits; false when the
    // stencil cannot hold a mark per car, and nothing is drawn.
    bool CanDrawBodiesFirst() const;
    // About how much of the view the cars in it cover, 0 to 1, from their
    // bounding spheres (overlaps counted twice).
    float CarsShareOfView(const FrameView& view) const;
    void DrawCarBodies(const FrameView& view);
    // The stencil bits that hold the cars' marks; the bit above is the ground's.
    static constexpr unsigned int kCarMarks = 0x7f;
    static constexpr unsigned int kGroundMark = 0x80;
    void Cleanup();                  // safe to call twice

    // Set-up without car types (SetupRetry.cpp).
    bool SetupDue();                 // no cars, and a car folder changed or the pause is over
    void NoteFolderTimes();          // before the folders are scanned
    void WaitForCarTypes();          // after a set-up that could give no car a type
    void TellRefusals();             // each refused car data file, and each warning, once

    // Skid-mark ring.
    // The ring of slots with its store: up to 100 pairs a mark for rings of
    // up to 5,242 slots, 20 a mark on average beyond (a mark that finds the
    // store full stops growing, as a full mark does). False, with no ring,
    // when the memory cannot be had.
    bool AllocateSkids(int32_t slots);
    void ReleaseSkids();
    int NewSkid();                   // a slot outside the ring when it has none to give
    void UpdateSkid(int slot, VECTOR3D left, VECTOR3D right, float alpha, bool add);
    // The marks of slots first up to last (numSkids when -1), in slot order,
    // but those whose byte in skip is set (drawn already, into the ground).
    void DrawSkids(const FrameView& view, float frameTime, int32_t first = 0, int32_t last = -1,
                   const uint8_t* skip = nullptr);
    // The listed marks as the frame's strips colour them (black, their own
    // opacity), in the state as it stands, with nothing culled: for painting
    // them into a copy of the ground.
    void DrawSkidList(const int32_t* slots, int32_t count) const;
    void FadeSkids(float frameTime);
    // Pair j of a mark (0 to count) and its opacity.
    const SKIDPAIR& SkidPair(const SKIDMARK& mark, int j) const;
    float& SkidAlpha(const SKIDMARK& mark, int j);
    float SkidAlpha(const SKIDMARK& mark, int j) const;
    // f(pair, opacity) for each pair of the mark, in order.
    template <class F>
    void ForEachSkidPair(const SKIDMARK& mark, F&& f) const
    {
        int j = 0;
        for (int32_t c = mark.firstChunk; c >= 0 && j <= mark.count; c = skidChunks[c].next)
            for (int k = 0; k < kSkidChunkPairs && j <= mark.count; ++k, ++j)
                f(skidChunks[c].points[k], skidChunks[c].alpha[k]);
    }
    void FreeSkidPairs(SKIDMARK* mark);  // its chunks back to the store
    // The slots that may be fading: from nextSkid on, this many, round the ring.
    int32_t FadingWindow() const;
    bool SkidHeld(int32_t slot) const;  // a car's wheel is laying this slot's mark
    // The lowest slot whose mark changed since the last ForgetSkidChanges;
    // INT32_MAX when none did.
    int32_t lowestChangedSkid = INT32_MAX;
    void ForgetSkidChanges() { lowestChangedSkid = INT32_MAX; }
    // Slots below this one hold marks that are laid: none of them grows or
    // fades (numSkids when no mark does). A mark handed out or set fading
    // later may lie below it; lowestChangedSkid tells.
    int32_t SettledSkids() const;

    // Loads an entry's car type, or takes it from the shelf when another
    // view loaded the same file for the same share group (SharedAssets.cpp).
    bool LoadType(CARINFO* entry);
    // The sky another view loaded, or this world's own sky put on the shelf.
    bool TakeSharedSky(const char* path);
    bool TakeDecodedSky();
    bool SkyOnShelf(const char* path) const;
    std::shared_ptr<JobQueue> skyJobs;
    std::shared_ptr<SkyDecode> skyDecode;  // the worker's sky until SetupSky takes it
    void BuildSkyFromDecoded(const char* path);
    // A decoded sky uploaded and compiled as this world's own; on failure
    // this world has no sky and holds nothing of it.
    bool BuildSky(bool decoded, MS3D* model, DecodedTextureSet* textures);
    void ShareSky(const char* path);
};
