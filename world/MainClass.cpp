// The world's life: measuring the ground from the projection, setting up the
// catalogue, the cars, the sky and the skid ring, the per-frame step and draw,
// and the release of everything it owns.
#include "world/MainClass.h"

#include "data/CarData.h"
#include "data/Catalogue.h"
#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/Texture.h"
#include "maths/Misc.h"
#include "platform/BackgroundJobs.h"
#include "world/Car.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The ground is as large as the view's cross-section this far in front of the
// eye: the overview camera's height.
constexpr float kGroundDepth = 40.0f;

// Truncation toward zero of a count computed in float; a value beyond the
// range of int32 (only absurd settings give one) counts as -1.
int32_t TruncateCount(float v)
{
    return v > -2147483520.0f && v < 2147483520.0f ? static_cast<int32_t>(v) : -1;
}

void CopyPath(char* out, const char* in)
{
    const size_t length = strnlen(in, kPathSize - 1);
    std::memcpy(out, in, length);
    out[length] = '\0';
}
}  // namespace

MAINCLASS::~MAINCLASS()
{
    // The cars go before the car types they point to.
    Cleanup();
    CleanupDataList();
}

void MAINCLASS::GetBounds(const MATRIX& projection)
{
    if (boundsValid) return;

    // With an identity modelview the planes are those of the projection alone,
    // seen from the origin looking down -z.
    frustum.ExtractFrustumFaster(projection, MATRIX());
    const VECTOR3D ahead = MakePoint(0.0f, 0.0f, -kGroundDepth);
    bounds.x = frustum.PointAtEdgeOfFrustum(kRight, ahead).x;
    bounds.y = 0.0f;
    bounds.z = frustum.PointAtEdgeOfFrustum(kTop, ahead).y;
    boundsValid = true;
}

bool MAINCLASS::Setup(SETTINGS* s)
{
    // A world set up again starts from nothing: no cars may outlive the list
    // of car types they point to.
    Cleanup();

    settings = s;
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    stencilBits = bits;
    CopyPath(dataPath, s->dataPath);
    CopyPath(dataPath2, s->dataPath2);
    carScale = static_cast<float>(static_cast<float>(s->CARSIZE) / 100.0);
    // The stored count has no lower limit; a negative one means no cars.
    numCars = static_cast<int32_t>(std::clamp<int64_t>(s->NUM_CARS, 0, INT32_MAX));

    // Taken before the scan, so that a change made during it is not missed.
    NoteFolderTimes();
    carTypesMissing = false;
    const bool listed = BuildDataList();
    if (listed) FindDataSelection(s->dataSelection, static_cast<int>(std::min<int64_t>(s->selectionSize, INT32_MAX)));
    // A world asked for no cars needs no car type.
    const bool carsGiven = listed ? SetupCars() : numCars == 0;
    TellRefusals();
    if (carsGiven) {
        // The selection string is consumed once, by the set-up that gives out
        // the cars: a set-up tried again must not forget the user's choice.
        delete[] s->dataSelection;
        s->dataSelection = nullptr;
    } else {
        // No car type to give out: the world goes on with the ground and the
        // sky, and the set-up waits for a reason to be tried again.
        numCars = 0;
        WaitForCarTypes();
    }
    if (!deferSky && !SetupSky()) s->WANTSKY = false;

    // Skid ring, in single precision: fadeSkid slots ahead of nextSkid.
    nextSkid = 0;
    fadeSkid = TruncateCount(static_cast<float>(numCars) * 20.0f);
    const float slots = static_cast<float>(s->NUM_SKIDS) + static_cast<float>(numCars) * 5.0f +
                        static_cast<float>(fadeSkid);
    AllocateSkids(std::max(TruncateCount(slots), 0));
    return true;
}

namespace {
// Entries a car may be given: the selection, or every entry without one.
int PoolSize(const MAINCLASS& w) { return w.selection != nullptr && w.numSelection > 0 ? w.numSelection : w.numData; }
int PoolEntry(const MAINCLASS& w, int i) { return w.selection != nullptr && w.numSelection > 0 ? w.selection[i] : i; }

bool Usable(const CARINFO& entry) { return entry.loaded && entry.data != nullptr; }

// The drawn type would not load: load every other entry of the pool that is
// not loaded yet, in index order, then draw once more among those that did
// load. When none of the selection loads, the same with every entry of the
// list. Returns -1 when no type loads at all.
int RedrawLoadedType(MAINCLASS* w)
{
    const int passes = PoolSize(*w) == w->numData ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        const int size = pass == 0 ? PoolSize(*w) : w->numData;
        int loaded = 0;
        for (int i = 0; i < size; ++i) {
            CARINFO& entry = w->dataList[pass == 0 ? PoolEntry(*w, i) : i];
            // a file the check refused is not read again in the same set-up
            if (!entry.loaded && entry.refusal.empty()) w->LoadType(&entry);
            if (Usable(entry)) ++loaded;
        }
        if (loaded == 0) continue;
        int pick = rand() % loaded;
        for (int i = 0; i < size; ++i) {
            const int k = pass == 0 ? PoolEntry(*w, i) : i;
            if (Usable(w->dataList[k]) && pick-- == 0) return k;
        }
    }
    return -1;
}

// Gives one car its type, its own model instance, a paint and its mass, in
// the order of draws of a plain set-up; false when no type can be given.
bool GiveCarType(MAINCLASS* w, ONECAR* car)
{
    int k = rand() % w->numData;
    if (w->selection != nullptr && w->numSelection > 0) k = w->selection[rand() % w->numSelection];
    CARINFO* entry = &w->dataList[k];
    if (!entry->loaded) w->LoadType(entry);
    if (!Usable(*entry)) {
        k = RedrawLoadedType(w);
        if (k < 0) return false;
        entry = &w->dataList[k];
    }
    CARDATA* const type = entry->data.get();
    if (!car->CopyFrom(type->model)) return false;
    car->carData = type;
    car->model->texID = type->textures[rand() % type->numTextures].texID;
    car->state = -1;
    car->mass = static_cast<float>(type->mass);
    car->inertia = car->mass;
    return true;
}
}  // namespace

bool MAINCLASS::SetupCars()
{
    if (numCars > 0 && (dataList == nullptr || numData < 1)) return false;
    cars = new (std::nothrow) ONECAR[numCars];
    if (cars == nullptr) return false;
    for (int i = 0; i < numCars; ++i) {
        if (!GiveCarType(this, &cars[i])) {
            // Nothing half made stays behind; the scene tries again next frame.
            delete[] cars;
            cars = nullptr;
            return false;
        }
    }
    return true;
}

bool MAINCLASS::SetupSky()
{
    if (!settings->WANTSKY) return false;
    skyTextures = nullptr;
    skyList = 0;

    char path[kPathSize] = {};
    if (!SkyArchivePath(*settings, path)) return false;
    if (TakeSharedSky(path)) return true;
    if (skyDecode != nullptr) {
        if (!TakeDecodedSky()) return false;
    } else {
        MS3D model;
        DecodedTextureSet textures;
        const bool decoded = DecodeSky(path, &model, &textures, skyPictures, true);
        if (!BuildSky(decoded, &model, &textures)) return false;
    }
    ShareSky(path);
    return true;
}

uint32_t CompileSky(MS3D* model, Texture* textures, int textureCount)
{
    const uint32_t list = glGenLists(1);
    if (list == 0) return 0;
    glNewList(list, GL_COMPILE);
    glDisable(GL_LIGHTING);
    model->Render(textures, textureCount);
    glEnable(GL_LIGHTING);
    glEndList();
    return list;
}

void MAINCLASS::Move(double frameTime, double elapsed)
{
    if (!boundsValid) return;
    const float dt = static_cast<float>(frameTime);
    if (carTypesMissing) {
        setupWait -= dt;
        folderCheckWait -= dt;
    }
    if (cars != nullptr) {
        // Each car takes all three steps before the next one moves. A car
        // whose state overflowed, or that went far off, re-enters before
        // anything else reads it: its neighbours' checks now, the skid marks
        // and the camera later.
        for (int i = 0; i < numCars; ++i) {
            cars[i].AutoDrive(dt, this);
            cars[i].Animate(dt);
            if (!cars[i].StateContained(*this)) cars[i].Reenter(this);
            cars[i].CheckCollisions(this);
        }
        // A contact can spoil a car that has already moved this frame.
        for (int i = 0; i < numCars; ++i) {
            if (!cars[i].StateContained(*this)) cars[i].Reenter(this);
        }
    }
    FadeSkids(dt);
}

void MAINCLASS::Draw(const FrameView& view, double frameTime, int32_t firstSkid, const uint8_t* skipSkids,
                     bool bodiesDrawn)
{
    if (!bodiesDrawn) {
        DrawSkids(view, static_cast<float>(frameTime), firstSkid, -1, skipSkids);  // under the cars
        glPushMatrix();
        DrawCars(view);
        glPopMatrix();
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, kCarMarks);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawSkids(view, static_cast<float>(frameTime), firstSkid, -1, skipSkids);
    glDisable(GL_STENCIL_TEST);
    // Drawn one after the other, car i's shadow went over the bodies drawn
    // before it and under those after: over marks lower than its own.
    glPushMatrix();
    for (int i = 0; cars != nullptr && i < numCars; ++i)
        if (!cars[i].OutOfView(carScale, view.frustum))
            cars[i].DrawShadowBelowLaterCars(carScale, shadowTexture, i + 1, kCarMarks);
    glPopMatrix();
}

bool MAINCLASS::CanDrawBodiesFirst() const
{
    return !plainDraw && cars != nullptr && stencilBits >= 8 && numCars < static_cast<int>(kCarMarks);
}

float MAINCLASS::CarsShareOfView(const FrameView& view) const
{
    // Each car's bounding sphere seen as a disc: its radius over its depth
    // times the projection's vertical scale gives its share of the view's
    // height; a camera inside a sphere sees that car everywhere.
    const float* m = view.modelview.m;
    const float scale = view.projection.m[5];
    const float aspect = view.viewport[3] > 0 ? static_cast<float>(view.viewport[2]) / view.viewport[3] : 1.0f;
    float share = 0.0f;
    for (int i = 0; cars != nullptr && i < numCars; ++i) {
        VECTOR3D c;
        float radius = 0.0f;
        if (!cars[i].BoundingSphere(carScale, &c, &radius) || view.frustum.SphereInFrustum(c, radius) == 0.0f)
            continue;
        const float depth = -(m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14]);
        if (depth <= radius) return 1.0f;
        const float half = scale * radius / depth;  // of the view's half-height
        share += 3.14159265f * half * half / (4.0f * aspect);
    }
    return std::min(share, 1.0f);
}

void MAINCLASS::DrawCarBodies(const FrameView& view)
{
    glPushMatrix();
    for (int i = 0; i < numCars; ++i)
        if (!cars[i].OutOfView(carScale, view.frustum)) cars[i].DrawMarkedBody(carScale, i + 1);
    glPopMatrix();
}

void MAINCLASS::DrawCars(const FrameView& view)
{
    if (cars == nullptr) return;
    // One stencil mark per car, as long as the buffer holds distinct ones;
    // the scene clears the stencil with the depth buffer.
    const int marks = plainDraw || stencilBits <= 0 ? 0 : (1 << std::min(stencilBits, 8)) - 1;
    for (int i = 0; i < numCars; ++i) {
        // a car wholly outside the view gives no pixel: its vertices are not sent
        if (!plainDraw && cars[i].OutOfView(carScale, view.frustum)) continue;
        cars[i].Draw(carScale, shadowTexture, i < marks ? i + 1 : 0);
    }
}

void MAINCLASS::Cleanup()
{
    delete[] cars;
    cars = nullptr;
    ReleaseSkids();
    if (sharedSky != nullptr) {
        // the sky is the shelf's: its last holder deletes it
        skyTextures = nullptr;
        skyList = 0;
        sharedSky.reset();
    }
    delete[] skyTextures;
    skyTextures = nullptr;
    if (skyList != 0) glDeleteLists(skyList, 1);
    skyList = 0;
    delete[] selection;
    selection = nullptr;
    numSelection = 0;
}
