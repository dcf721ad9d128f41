// The ring of skid marks: handing out slots (which starts an older mark
// fading), extending a mark, the fading pass, drawing, and each car's laying
// of marks from its slip angles and wheel joints.
#include "data/CarJoints.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace {
// Wheels 0 and 1 are the front wheels, 2 and 3 the rear.
constexpr int kWheelJoint[4] = {kFrontWheelL, kFrontWheelR, kRearWheelL, kRearWheelR};
constexpr float kFrontStart = 0.5f;   // front slip angle that starts a mark, radians
constexpr float kRearStart = 0.35f;   // rear tyres start sliding earlier
constexpr float kStop = 0.075f;       // below this slip a wheel grips again
constexpr float kPairInterval = 0.075f;  // seconds between new pairs of a mark
constexpr float kFadeRate = 10.0f;    // opacity lost per second by the fading pair

static_assert(std::is_trivially_destructible_v<SKIDCHUNK>, "the store's chunks are never destroyed one by one");

void NoteChange(int32_t* lowest, int32_t slot) { *lowest = std::min(*lowest, slot); }

// Chunks in the store for a ring: every mark may hold its hundred pairs up
// to this many chunks (15 MB), and beyond, 20 pairs a mark on average, twice
// what marks hold over seeds (8 to 14): a ring of 100,000 keeps 58 MB.
constexpr int64_t kFullStoreChunks = 131072;
constexpr int64_t kChunksPerMark = 5;
}  // namespace

bool MAINCLASS::AllocateSkids(int32_t slots)
{
    ReleaseSkids();
    const int64_t full = int64_t{slots} * (kSkidPairs / kSkidChunkPairs);
    const int64_t chunks = std::max(int64_t{slots} * kChunksPerMark, std::min(full, kFullStoreChunks));
    if (slots > 0) {
        skids = new (std::nothrow) SKIDMARK[static_cast<size_t>(slots)];
        // Left unmade: a chunk is made when first handed out, so that only
        // the pages of chunks in use are ever touched (a ring seldom needs
        // a tenth of its store at once).
        skidChunks = static_cast<SKIDCHUNK*>(
            ::operator new[](static_cast<size_t>(chunks) * sizeof(SKIDCHUNK), std::nothrow));
        skidBatch = new (std::nothrow) float[kSkidBatchVertices * 7];
    }
    if (skids == nullptr || skidChunks == nullptr || skidBatch == nullptr) {
        ReleaseSkids();
        return false;
    }
    numSkids = slots;
    numSkidChunks = static_cast<int32_t>(chunks);
    freeSkidChunk = -1;
    unusedSkidChunks = 0;
    return true;
}

void MAINCLASS::ReleaseSkids()
{
    delete[] skids;
    skids = nullptr;
    ::operator delete[](skidChunks);  // chunks need no destruction
    skidChunks = nullptr;
    delete[] skidBatch;
    skidBatch = nullptr;
    numSkids = 0;
    numSkidChunks = 0;
    freeSkidChunk = -1;
    unusedSkidChunks = 0;
}

void MAINCLASS::FreeSkidPairs(SKIDMARK* mark)
{
    if (mark->firstChunk >= 0 && mark->lastChunk >= 0) {
        skidChunks[mark->lastChunk].next = freeSkidChunk;
        freeSkidChunk = mark->firstChunk;
    }
    mark->firstChunk = mark->lastChunk = -1;
}

namespace {
// The chunk holding pair j of a mark; -1 when the mark has none so far.
int32_t ChunkOf(const SKIDCHUNK* chunks, const SKIDMARK& mark, int j)
{
    int32_t c = mark.firstChunk;
    for (int k = j / kSkidChunkPairs; k > 0 && c >= 0; --k) c = chunks[c].next;
    return c;
}

const SKIDPAIR kNoPair = {};
float noAlpha = 0.0f;
}  // namespace

const SKIDPAIR& MAINCLASS::SkidPair(const SKIDMARK& mark, int j) const
{
    const int32_t c = j >= 0 ? ChunkOf(skidChunks, mark, j) : -1;
    return c >= 0 ? skidChunks[c].points[j % kSkidChunkPairs] : kNoPair;
}

float& MAINCLASS::SkidAlpha(const SKIDMARK& mark, int j)
{
    const int32_t c = j >= 0 ? ChunkOf(skidChunks, mark, j) : -1;
    if (c >= 0) return skidChunks[c].alpha[j % kSkidChunkPairs];
    noAlpha = 0.0f;
    return noAlpha;
}

float MAINCLASS::SkidAlpha(const SKIDMARK& mark, int j) const
{
    const int32_t c = j >= 0 ? ChunkOf(skidChunks, mark, j) : -1;
    return c >= 0 ? skidChunks[c].alpha[j % kSkidChunkPairs] : 0.0f;
}

int MAINCLASS::NewSkid()
{
    // A ring that cannot hold both slots hands out a slot outside it, which
    // UpdateSkid ignores.
    if (skids == nullptr || nextSkid < 0 || nextSkid >= numSkids || fadeSkid < 0 || fadeSkid >= numSkids) {
        return -1;
    }
    const int a = nextSkid;
    const int b = fadeSkid;
    NoteChange(&lowestChangedSkid, a);
    NoteChange(&lowestChangedSkid, b);
    nextSkid = a + 1 == numSkids ? 0 : a + 1;
    fadeSkid = b + 1 == numSkids ? 0 : b + 1;
    skids[b].fadeIndex = 0;
    skids[a].active = true;
    skids[a].count = -1;
    skids[a].fadeIndex = -1;
    FreeSkidPairs(&skids[a]);  // any mark it still showed vanishes
    return a;
}

void MAINCLASS::UpdateSkid(int slot, VECTOR3D left, VECTOR3D right, float alpha, bool add)
{
    if (skids == nullptr || slot < 0 || slot >= numSkids) return;
    SKIDMARK& mark = skids[slot];
    if (mark.count > kSkidPairs - 2) return;  // a full mark stops growing
    int n = mark.count;
    if (n < 0) FreeSkidPairs(&mark);
    const bool grows = n < 0 || add;
    if (grows) ++n;
    if (grows && n % kSkidChunkPairs == 0) {
        // a chunk more; with the store full the mark stops growing
        int32_t c = freeSkidChunk;
        if (c >= 0) freeSkidChunk = skidChunks[c].next;
        else if (unusedSkidChunks < numSkidChunks) new (&skidChunks[c = unusedSkidChunks++]) SKIDCHUNK;
        if (c < 0) return;
        skidChunks[c].next = -1;
        if (mark.lastChunk >= 0) skidChunks[mark.lastChunk].next = c;
        else mark.firstChunk = c;
        mark.lastChunk = c;
    }
    if (mark.lastChunk < 0) return;
    NoteChange(&lowestChangedSkid, slot);
    mark.active = true;
    mark.count = n;
    // Without add the head pair follows the wheel. The head is always in the last chunk.
    SKIDCHUNK& head = skidChunks[mark.lastChunk];
    head.points[n % kSkidChunkPairs].left = left;
    head.points[n % kSkidChunkPairs].right = right;
    head.alpha[n % kSkidChunkPairs] = n == 0 ? 0.0f : alpha;  // every mark fades in from its start
}

int32_t MAINCLASS::FadingWindow() const
{
    // Each slot NewSkid sets fading is handed out again fadeSkid - nextSkid
    // requests later, which ends its fading: only the slots from nextSkid up
    // to fadeSkid can be fading. A ring whose indices lie outside it hands
    // out nothing and so fades nothing.
    if (skids == nullptr || nextSkid < 0 || nextSkid >= numSkids || fadeSkid < 0 || fadeSkid >= numSkids) return 0;
    const int32_t window = fadeSkid - nextSkid;
    return window >= 0 ? window : window + numSkids;
}

void MAINCLASS::FadeSkids(float frameTime)
{
    // Marks fade each on their own: visiting only the slots that can be
    // fading, in any order, gives the pass over the whole ring.
    const int32_t window = FadingWindow();
    for (int32_t k = 0, i = nextSkid; k < window; ++k, i = i + 1 == numSkids ? 0 : i + 1) {
        SKIDMARK& mark = skids[i];
        if (!mark.active || mark.fadeIndex < 0) continue;
        NoteChange(&lowestChangedSkid, i);
        // Oldest pair first, at most one pair finished per slot and frame; the
        // mark goes out when the fading reaches its head.
        float& fading = SkidAlpha(mark, mark.fadeIndex);
        fading += frameTime * -kFadeRate;
        if (fading < 0.0f) {
            mark.fadeIndex += 1;
            if (mark.fadeIndex >= mark.count) {
                mark.active = false;
                mark.fadeIndex -= 1;
            }
        }
    }
}

namespace {
// The marks as one triangle strip: each mark's pairs in order, and between
// two marks the last vertex of the one and the first of the next repeated.
// The joining triangles have no area and so no pixels; every mark starts at
// an even place, so each of its triangles has its corners in the order of a
// strip of its own and comes out pixel for pixel the same.
struct SkidStrip {
    float* data = nullptr;
    int count = 0;

    // Colours and positions from data, which holds kSkidBatchVertices.
    explicit SkidStrip(float* batch) : data(batch)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColorPointer(4, GL_FLOAT, 7 * sizeof(float), data);
        glVertexPointer(3, GL_FLOAT, 7 * sizeof(float), data + 4);
    }
    ~SkidStrip()
    {
        Flush();
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    SkidStrip(const SkidStrip&) = delete;
    SkidStrip& operator=(const SkidStrip&) = delete;

    void Put(float alpha, const VECTOR3D& p)
    {
        float* v = data + count * 7;
        v[0] = 0.0f, v[1] = 0.0f, v[2] = 0.0f, v[3] = alpha;
        v[4] = p.x, v[5] = p.y, v[6] = p.z;
        ++count;
    }
    void Repeat()
    {
        const float* last = data + (count - 1) * 7;
        for (int i = 0; i < 7; ++i) data[count * 7 + i] = last[i];
        ++count;
    }
    void Flush()
    {
        if (count > 2) glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        count = 0;
    }
    // A whole mark of at least two pairs, joined to the strip so far.
    void PutMark(const MAINCLASS& world, const SKIDMARK& mark)
    {
        const int vertices = 2 * (mark.count + 1);
        if (count + vertices + 2 > kSkidBatchVertices) Flush();
        if (count > 0) {
            Repeat();
            Put(world.SkidAlpha(mark, 0), world.SkidPair(mark, 0).left);
        }
        world.ForEachSkidPair(mark, [&](const SKIDPAIR& pair, float alpha) {
            Put(alpha, pair.left);
            Put(alpha, pair.right);
        });
    }
};

// True when the mark's bounding box lies wholly outside one of the view's
// planes, by more than rounding could carry a pixel: none of its triangles
// reaches the screen.
bool MarkOutOfView(const MAINCLASS& world, const SKIDMARK& mark, const FRUSTUM& view)
{
    VECTOR3D lo = world.SkidPair(mark, 0).left, hi = lo;
    world.ForEachSkidPair(mark, [&](const SKIDPAIR& pair, float) {
        for (const VECTOR3D& p : {pair.left, pair.right}) {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
    });
    constexpr float kMargin = 0.5f;
    for (const auto& plane : view.frustum) {
        // the corner of the box farthest inside this plane
        const float x = plane[0] >= 0.0f ? hi.x : lo.x;
        const float y = plane[1] >= 0.0f ? hi.y : lo.y;
        const float z = plane[2] >= 0.0f ? hi.z : lo.z;
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < -kMargin) return true;
    }
    return false;
}

void DrawMarkPlain(const MAINCLASS& world, const SKIDMARK& mark)
{
    glBegin(GL_TRIANGLE_STRIP);
    world.ForEachSkidPair(mark, [](const SKIDPAIR& pair, float alpha) {
        glColor4f(0.0f, 0.0f, 0.0f, alpha);
        glVertex3f(pair.left.x, pair.left.y, pair.left.z);
        glVertex3f(pair.right.x, pair.right.y, pair.right.z);
    });
    glEnd();
}
}  // namespace

int32_t MAINCLASS::SettledSkids() const
{
    if (skids == nullptr) return 0;
    int32_t settled = numSkids;
    for (int i = 0; cars != nullptr && i < numCars; ++i)
        for (const int32_t slot : cars[i].skid)
            if (slot >= 0) settled = std::min(settled, slot);  // still growing
    const int32_t window = FadingWindow();
    for (int32_t k = 0, i = nextSkid; k < window; ++k, i = i + 1 == numSkids ? 0 : i + 1)
        if (i < settled && skids[i].active && skids[i].fadeIndex >= 0) settled = i;  // fading
    return settled;
}

bool MAINCLASS::SkidHeld(int32_t slot) const
{
    for (int i = 0; cars != nullptr && i < numCars; ++i)
        for (const int32_t held : cars[i].skid)
            if (held == slot) return true;
    return false;
}

void MAINCLASS::DrawSkidList(const int32_t* slots, int32_t count) const
{
    if (skids == nullptr || skidBatch == nullptr) return;
    SkidStrip strip(skidBatch);
    for (int32_t k = 0; k < count; ++k) {
        if (slots[k] < 0 || slots[k] >= numSkids) continue;
        const SKIDMARK& mark = skids[slots[k]];
        if (!mark.active || mark.count < 1) continue;
        strip.PutMark(*this, mark);
    }
}

void MAINCLASS::DrawSkids(const FrameView& view, float frameTime, int32_t first, int32_t last, const uint8_t* skip)
{
    if (last < 0 || last > numSkids) last = numSkids;
    first = std::max(first, 0);
    // The marks are black: fog towards black, a partial darkening of the
    // frame, leaves them as they are and is not worked out for their pixels.
    if (view.fogged) glDisable(GL_FOG);
    // Depth-tested against the scene, but writing no depth.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (skids != nullptr && (plainDraw || skidBatch == nullptr)) {
        for (int i = first; i < last; ++i)
            if (skids[i].active && (skip == nullptr || skip[i] == 0)) DrawMarkPlain(*this, skids[i]);
    } else if (skids != nullptr) {
        // A thousand marks of a few dozen pairs each cost more per vertex
        // than in pixels. Lit, a black vertex stays black with its own alpha
        // (the materials have no emission or specular colour), so lighting is
        // left out; and they go to OpenGL in a few long strips. Nothing
        // drawn before them writes depth, so every fragment passes the depth
        // test against the cleared buffer, and the test is left out too; marks
        // wholly out of view are not sent at all.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        {
            SkidStrip strip(skidBatch);
            for (int i = first; i < last; ++i) {
                if (skip != nullptr && skip[i] != 0) continue;  // in the ground's mark layer
                const SKIDMARK& mark = skids[i];
                if (!mark.active || mark.count < 1) continue;  // fewer than two pairs make no triangle
                if (MarkOutOfView(*this, mark, view.frustum)) continue;
                strip.PutMark(*this, mark);
            }
        }  // the strip is drawn and its arrays switched off here
        glEnable(GL_DEPTH_TEST);
        if (view.lit) glEnable(GL_LIGHTING);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (view.fogged) glEnable(GL_FOG);
}

void ONECAR::LaySkids(float dt, MAINCLASS* world)
{
    const float s = world->carScale;
    if (skid[0] >= 0 || skid[1] >= 0 || skid[2] >= 0 || skid[3] >= 0) {
        skidTime -= dt;
        bool add = false;
        if (skidTime < 0.0f) {
            skidTime = kPairInterval;
            add = true;
        }
        // A pair 0.3 s either side of the wheel and 0.2 s along the car: slanted.
        const VECTOR3D half = MatrixRotatePoint(matrix, MakePoint(0.3f * s, 0.0f, 0.2f * s));
        for (int i = 0; i < 4; ++i) {
            const int joint = kWheelJoint[i];
            if (skid[i] < 0 || model == nullptr || joint >= model->numJoints) continue;
            const float q = std::fabs(i < 2 ? frontSlipAngle : rearSlipAngle);
            const VECTOR3D wheel = MatrixRotatePoint(
                matrix, MatrixPointMultiply(model->joints[joint].absolute, MakePoint(0.0f, 0.0f, 0.0f)));
            const float mx = s * position.x + wheel.x;
            const float mz = s * position.z + wheel.z;
            const VECTOR3D left = MakePoint(mx - half.x, 0.01f - half.y, mz - half.z);
            const VECTOR3D right = MakePoint(mx + half.x, half.y + 0.01f, mz + half.z);
            world->UpdateSkid(skid[i], left, right, q, add);
        }
    }

    // Each axle starts its marks above its threshold and lets go once it grips.
    const float front = std::fabs(frontSlipAngle);
    const float rear = std::fabs(rearSlipAngle);
    for (int axle = 0; axle < 2; ++axle) {
        const float slip = axle == 0 ? front : rear;
        const float start = axle == 0 ? kFrontStart : kRearStart;
        int32_t* const wheels = &skid[axle * 2];
        if (slip > start) {
            for (int w = 0; w < 2; ++w) {
                if (wheels[w] >= 0) continue;
                wheels[w] = world->NewSkid();
                skidTime = 0.0f;  // the next frame adds a pair at once
            }
        } else if (slip < kStop) {
            wheels[0] = -1;
            wheels[1] = -1;
        }
    }
}
