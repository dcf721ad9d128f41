// The mark layer: one-channel textures that keep how much the settled marks
// cover each texel, drawn into through a framebuffer object, a fine level
// over the central picture and a coarse one over the tiles around it. The
// marks are black, so the ground under n of them is the ground times
// (1 - a1)...(1 - an), whatever their order: the layer adds each mark as
// a + c (1 - a), and the ground's draw multiplies its colour by 1 - c on a
// second texture unit. The picture differs from the marks drawn one by one
// only by the layer's texels (an edge softened within a texel) and by
// rounding.
//
// Marks fade oldest first, round the ring, so the layer holds the marks from
// a margin ahead of the next one to fade up to the newest laid one. Before
// the fading reaches its oldest mark, a second layer is built a few thousand
// pairs a frame from further on, and takes its place when done.
#include "scene/MarkLayer.h"

#include "scene/FramebufferBindings.h"
#include "scene/SavedGlState.h"
#include "world/MainClass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// The slots nearest the fading stay out of the layer: a rebuild starts when
// the fading comes within half of them, and has the other half to finish.
constexpr int32_t kFadeMargin = 128;
// Newly laid marks are taken in this many at a time (each time the still
// frame's copy is taken again).
constexpr int32_t kBatch = 64;
// Pairs drawn into the layer being rebuilt per frame, some 8,000 small
// triangles (about half what a full ring of 1000 marks costs a frame as
// strips): a ring of a hundred thousand marks of some ten pairs is rebuilt
// in about seven seconds, while the fading, a mark or two a second, takes
// half a minute to come round the margin's first half.
constexpr int64_t kRebuildPairs = 4096;
constexpr int32_t kListSize = 1024;
// The fine level: two texels per pixel of a view the central picture fills,
// within these: a mark's edge is then softened by less than a pixel far off
// and a little close up. The coarse level has as many texels for three
// times the span: the marks beside the picture are a tenth of them, seen
// mostly from afar (with half as many, a full ring of 100,000 seen by the
// tumbling shot came out 1.20 levels off the strips on average, with as many
// 0.85). A level holds at most 4096 x 2304 texels, its smaller images a
// third more: both sides of both levels together at most 50 MB (44 MB for a
// view of 1920 x 1080).
constexpr int32_t kFewestTexels = 2048;
constexpr int32_t kMostTexels = 4096;
constexpr int64_t kMostLevelTexels = int64_t{4096} * 2304;

int LevelIndex(MarkLayer::Level level) { return static_cast<int>(level); }

float Reach(int level) { return level == 0 ? 1.0f : MarkLayer::kCoarseReach; }

// Slots from `from` forward round a ring of n to `slot`.
int32_t SlotsFrom(int32_t from, int32_t slot, int32_t n) { return ((slot - from) % n + n) % n; }

// The layer's OpenGL state for drawing marks into a level: everything the
// frame had is put back when this goes out of scope.
class IntoLayer {
public:
    IntoLayer(GLuint framebuffer, GLuint texture, int width, int height, float hx, float hz)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-hx, hx, -hz, hz, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        // the ground plane seen from above: x to x, z to y, height dropped
        const GLfloat flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        glLoadMatrixf(flat);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // coverage c' = a + c (1 - a), in red
    }
    IntoLayer(const IntoLayer&) = delete;
    IntoLayer& operator=(const IntoLayer&) = delete;

private:
    KeptBindings kept_;   // put back last
    SavedGlState saved_;
};

// Where a mark lies: within the layer's reach or not, and on which levels.
struct Placement {
    bool held = false;
    bool onLevel[2] = {false, false};
};

Placement Place(const MAINCLASS& world, const SKIDMARK& mark, float bx, float bz, bool tiled)
{
    float lx = INFINITY, hx = -INFINITY, lz = INFINITY, hz = -INFINITY;
    bool finite = true;
    world.ForEachSkidPair(mark, [&](const SKIDPAIR& pair, float) {
        for (const VECTOR3D& p : {pair.left, pair.right}) {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.z);
            lx = std::fmin(lx, p.x), hx = std::fmax(hx, p.x);
            lz = std::fmin(lz, p.z), hz = std::fmax(hz, p.z);
        }
    });
    Placement place;
    const float reach = tiled ? MarkLayer::kCoarseReach : 1.0f;
    // a mark not wholly inside, or not finite, stays a strip
    if (!finite || !(lx >= -reach * bx && hx <= reach * bx && lz >= -reach * bz && hz <= reach * bz)) return place;
    place.held = true;
    place.onLevel[0] = lx <= bx && hx >= -bx && lz <= bz && hz >= -bz;  // reaches the central picture
    place.onLevel[1] = tiled && !(lx >= -bx && hx <= bx && lz >= -bz && hz <= bz);  // reaches past it
    return place;
}
}  // namespace

bool MarkLayer::Supported()
{
    if (supported_ < 0) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // one-channel textures to draw into, read back as alpha through a swizzle
        const bool modern = version != nullptr && (std::atof(version) >= 3.3);
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        supported_ = modern && units >= 2 && HasFramebufferObjects() ? 1 : 0;
    }
    return supported_ == 1;
}

void MarkLayer::Side::Forget()
{
    marks = 0;
    marksIn[0] = marksIn[1] = 0;
    start = end = 0;
}

void MarkLayer::Reset(const MAINCLASS& world, int viewWidth, bool tiled)
{
    shown_ = false;
    rebuilding_ = Walk::None;
    lastTry_ = -1;
    ++version_;
    tiled_ = tiled;
    slots_ = world.skids != nullptr ? world.numSkids : 0;
    bx_ = world.bounds.x;
    bz_ = world.bounds.z;
    const int32_t window = world.FadingWindow();
    if (slots_ - window - kFadeMargin < marksWorthALayer || !(bx_ > 0.0f && bz_ > 0.0f) ||
        !Supported()) {
        slots_ = 0;
        return;
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    const int32_t limit = std::max(static_cast<int32_t>(most), 16);
    const int32_t fine = std::clamp(2 * std::max(viewWidth, 1), kFewestTexels, kMostTexels);
    for (int level = 0; level < 2; ++level) {
        const bool made = level == 0 || tiled;
        int64_t width = made ? std::clamp(fine, 16, limit) : 0;
        int64_t height = made ? std::clamp(static_cast<int32_t>(std::lround(width * (bz_ / bx_))), 16, limit) : 0;
        if (width * height > kMostLevelTexels) {  // a tall view: fewer texels across
            const double scale = std::sqrt(static_cast<double>(kMostLevelTexels) / static_cast<double>(width * height));
            width = std::max<int64_t>(16, static_cast<int64_t>(width * scale));
            height = std::max<int64_t>(16, static_cast<int64_t>(height * scale));
        }
        if (width == width_[level] && height == height_[level]) continue;
        for (Side& side : sides_) {
            if (side.texture[level] != 0) glDeleteTextures(1, &side.texture[level]);
            side.texture[level] = 0;
        }
        width_[level] = static_cast<int32_t>(width);
        height_[level] = static_cast<int32_t>(height);
    }
    for (Side& side : sides_) {
        side.holds.assign(static_cast<size_t>(slots_), 0);
        side.Forget();
    }
    for (std::vector<int32_t>& list : list_) list.resize(kListSize);
}

bool MarkLayer::Prepare(Side* side)
{
    if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
    for (int level = 0; level < 2; ++level) {
        if (width_[level] == 0) continue;
        if (side->texture[level] == 0) {
            glPushAttrib(GL_TEXTURE_BIT);
            glGenTextures(1, &side->texture[level]);
            glBindTexture(GL_TEXTURE_2D, side->texture[level]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_[level], height_[level], 0, GL_RED, GL_UNSIGNED_BYTE,
                         nullptr);
            // Smaller images for the ground seen from afar: unfiltered, the
            // renderer's fetches there jump across the whole texture and
            // miss every cache, which cost a tumbling shot 9 ms a frame;
            // taken nearest there, 2 ms less again. A level sharper than
            // the footprint asks for keeps the marks' edges as crisp as the
            // strips they stand for: chosen plainly, a full ring of 100,000
            // seen from above came out 1.05 levels off the strips on
            // average, with this bias 0.61.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -1.0f);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // sampled as black whose opacity is the coverage
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            glPopAttrib();
        }
        const IntoLayer into(framebuffer_, side->texture[level], width_[level], height_[level], bx_, bz_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            supported_ = 0;
            return false;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        side->stale[level] = true;
    }
    std::fill(side->holds.begin(), side->holds.end(), 0);
    side->marks = 0;
    side->marksIn[0] = side->marksIn[1] = 0;
    return true;
}

bool MarkLayer::WalkOn(const MAINCLASS& world, Side* side, int64_t budget)
{
    const int32_t n = slots_;
    const int32_t newest = n - world.FadingWindow();  // slots this far ahead of the fading are not laid yet
    int32_t listed[2] = {0, 0};
    const auto flush = [&](int level) {
        if (listed[level] == 0) return;
        const float reach = Reach(level);
        const IntoLayer into(framebuffer_, side->texture[level], width_[level], height_[level], reach * bx_,
                             reach * bz_);
        world.DrawSkidCoverage(list_[level].data(), listed[level]);
        side->stale[level] = true;
        // The software renderer keeps every triangle sent until it has
        // drawn them, and a flush only starts that: a whole ring of 100,000
        // taken in at once held 490 MB of them at its peak. Waiting for the
        // drawing keeps it to one batch.
        glFinish();
        listed[level] = 0;
    };
    int64_t pairs = 0;
    bool stopped = false;
    while (pairs < budget) {
        const int32_t slot = side->end;
        const int32_t ahead = SlotsFrom(world.fadeSkid, slot, n);
        // the next slot to hand out ends the walk; a mark still growing holds back the ones after it
        if (slot == world.nextSkid || ahead >= newest || world.SkidHeld(slot)) {
            stopped = true;
            break;
        }
        const SKIDMARK& mark = world.skids[slot];
        if (mark.active && mark.fadeIndex < 0 && mark.count >= 1) {
            const Placement place = Place(world, mark, bx_, bz_, tiled_);
            if (place.held) {
                side->holds[static_cast<size_t>(slot)] = 1;
                side->marks += 1;
                pairs += mark.count + 1;
                for (int level = 0; level < 2; ++level) {
                    if (!place.onLevel[level]) continue;
                    list_[level][static_cast<size_t>(listed[level]++)] = slot;
                    side->marksIn[level] += 1;
                    if (listed[level] == kListSize) flush(level);
                }
            }
        }
        side->end = slot + 1 == n ? 0 : slot + 1;
    }
    flush(0);
    flush(1);
    return stopped;
}
void MarkLayer::Update(const MAINCLASS& world)
{
    UpdateWalks(world);
    if (shown_) RefreshMipmaps();
}

void MarkLayer::RefreshMipmaps()
{
    Side& side = front();
    for (int level = 0; level < 2; ++level) {
        if (!side.stale[level] || side.texture[level] == 0) continue;
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_2D, side.texture[level]);
        glGenerateMipmap(GL_TEXTURE_2D);
        glPopAttrib();
        side.stale[level] = false;
    }
}

void MarkLayer::UpdateWalks(const MAINCLASS& world)
{
    if (slots_ == 0 || supported_ == 0 || world.skids == nullptr || world.numSkids != slots_) return;
    const int32_t n = slots_;
    const int32_t window = world.FadingWindow();
    const auto ahead = [&](int32_t slot) { return SlotsFrom(world.fadeSkid, slot, n); };

    if (shown_) {
        const int32_t oldest = ahead(front().start);
        if (oldest >= n - window) {
            // the fading came round to the layer's oldest marks before a new
            // layer was done: let it go, and build one at once
            shown_ = false;
            rebuilding_ = Walk::None;
            ++version_;
        } else if (oldest < kFadeMargin / 2 && rebuilding_ == Walk::None) {
            rebuilding_ = Walk::Amortised;
        }
    }
    if (!shown_ && rebuilding_ == Walk::None) {
        // a few more marks since a try that found too few: try again
        const int32_t since = lastTry_ < 0 ? n : SlotsFrom(lastTry_, world.nextSkid, n);
        if (since < kBatch) return;
        rebuilding_ = Walk::AtOnce;
    }
    if (rebuilding_ != Walk::None) {
        Side& side = back();
        if (side.marks == 0 && side.end == side.start) {
            if (!Prepare(&side)) return;
            side.start = side.end = (world.fadeSkid + kFadeMargin) % n;
        }
        const bool atOnce = rebuilding_ == Walk::AtOnce;
        if (!WalkOn(world, &side, atOnce ? INT64_MAX : kRebuildPairs)) return;
        rebuilding_ = Walk::None;
        if (side.marks >= marksWorthALayer) {
            frontIndex_ = 1 - frontIndex_;
            shown_ = true;
        } else {
            shown_ = false;
            lastTry_ = world.nextSkid;
        }
        ++version_;
        back().Forget();  // the other side starts its next walk from nothing
        return;
    }
    // newly laid marks, once a batch of them has gathered
    int32_t settled = 0;
    for (int32_t slot = front().end;
         settled < kBatch && slot != world.nextSkid && ahead(slot) < n - window && !world.SkidHeld(slot);
         slot = slot + 1 == n ? 0 : slot + 1)
        ++settled;
    if (settled < kBatch) return;
    WalkOn(world, &front(), INT64_MAX);
    ++version_;
}

void MarkLayer::Begin(Level level) const
{
    const int l = LevelIndex(level);
    if (!LevelShown(level)) return;
    const float reach = Reach(l);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, front().texture[l]);
    // the colour so far (the ground's texel, lit) times one minus the
    // coverage; its opacity as it was
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    // the level's coordinates from the ground's own x and z
    const GLfloat s[4] = {0.5f / (reach * bx_), 0.0f, 0.0f, 0.5f};
    const GLfloat t[4] = {0.0f, 0.0f, 0.5f / (reach * bz_), 0.5f};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glActiveTexture(GL_TEXTURE0);
}

void MarkLayer::End() const
{
    if (!shown_) return;
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

int64_t MarkLayer::Bytes() const
{
    int64_t bytes = 0;
    for (const Side& side : sides_)
        for (int level = 0; level < 2; ++level)
            if (side.texture[level] != 0) bytes += int64_t{width_[level]} * height_[level] * 4 / 3;  // with its smaller images
    return bytes;
}

void MarkLayer::Release()
{
    for (Side& side : sides_) {
        for (uint32_t& texture : side.texture) {
            if (texture != 0) glDeleteTextures(1, &texture);
            texture = 0;
        }
        side.stale[0] = side.stale[1] = false;
        side.Forget();
    }
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    for (int level = 0; level < 2; ++level) width_[level] = height_[level] = 0;
    shown_ = false;
    rebuilding_ = Walk::None;
    ++version_;
}
