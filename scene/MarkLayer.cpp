// The mark layer: a one-channel texture over the ground's central picture
// that keeps how much the settled marks cover each texel, drawn into through
// a framebuffer object. The marks are black, so the ground under n of them is
// the ground times (1 - a1)...(1 - an), whatever their order: the layer adds
// each mark as a + c (1 - a) and is laid over the ground as black of that
// opacity. The picture differs from the marks drawn one by one only by the
// layer's texels (an edge softened within a texel) and by rounding.
//
// Marks fade oldest first, round the ring, so the layer holds the marks from
// a margin ahead of the next one to fade up to the newest laid one. Before
// the fading reaches its oldest mark, a second layer is built a few hundred
// marks a frame from further on, and takes its place when done.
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
// Pairs drawn into the layer being rebuilt per frame: a ring of a hundred
// thousand marks of some forty pairs is rebuilt in a few seconds.
constexpr int64_t kRebuildPairs = 16384;
constexpr int32_t kListSize = 1024;
// Two texels per pixel of a view the ground fills, within these: a mark's
// edge is then softened by less than a pixel far off and a little close up.
constexpr int32_t kFewestTexels = 2048;
constexpr int32_t kMostTexels = 4096;

// The layer's OpenGL state for drawing marks into side: everything the
// frame had is put back when this goes out of scope.
class IntoLayer {
public:
    IntoLayer(GLuint framebuffer, GLuint texture, int width, int height, float bx, float bz)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-bx, bx, -bz, bz, -1.0, 1.0);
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

bool OnGround(const SKIDMARK& mark, float bx, float bz)
{
    for (int j = 0; j <= mark.count; ++j)
        for (const VECTOR3D& p : {mark.points[j].left, mark.points[j].right})
            if (!(std::fabs(p.x) <= bx && std::fabs(p.z) <= bz)) return false;
    return true;
}
}  // namespace

bool MarkLayer::Supported()
{
    if (supported_ < 0) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // one-channel textures to draw into, read back as alpha through a swizzle
        const bool modern = version != nullptr && (std::atof(version) >= 3.3);
        supported_ = modern && HasFramebufferObjects() ? 1 : 0;
    }
    return supported_ == 1;
}

void MarkLayer::Reset(const MAINCLASS& world, int viewWidth, int viewHeight)
{
    shown_ = false;
    rebuilding_ = Walk::None;
    lastTry_ = -1;
    ++version_;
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
    const int32_t across = std::clamp(2 * std::max(viewWidth, 1), kFewestTexels, kMostTexels);
    const int32_t width = std::max(std::min(across, static_cast<int32_t>(most)), 16);
    const int32_t height = std::clamp(static_cast<int32_t>(std::lround(width * (bz_ / bx_))), 16,
                                      std::max(static_cast<int32_t>(most), 16));
    if (width != width_ || height != height_) {
        for (Side& side : sides_) {
            if (side.texture != 0) glDeleteTextures(1, &side.texture);
            side.texture = 0;
        }
        width_ = width;
        height_ = height;
    }
    for (Side& side : sides_) {
        side.holds.assign(static_cast<size_t>(slots_), 0);
        side.marks = 0;
    }
    list_.resize(kListSize);
}

bool MarkLayer::Prepare(Side* side)
{
    if (side->texture == 0) {
        glPushAttrib(GL_TEXTURE_BIT);
        glGenTextures(1, &side->texture);
        glBindTexture(GL_TEXTURE_2D, side->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // sampled as black whose opacity is the coverage
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glPopAttrib();
    }
    if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
    {
        const IntoLayer into(framebuffer_, side->texture, width_, height_, bx_, bz_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            supported_ = 0;
            return false;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::fill(side->holds.begin(), side->holds.end(), 0);
    side->marks = 0;
    return true;
}

bool MarkLayer::WalkOn(const MAINCLASS& world, Side* side, int64_t budget)
{
    const int32_t n = slots_;
    const int32_t newest = n - world.FadingWindow();  // slots this far ahead of the fading are not laid yet
    const IntoLayer into(framebuffer_, side->texture, width_, height_, bx_, bz_);
    int32_t listed = 0;
    int64_t pairs = 0;
    bool stopped = false;
    while (pairs < budget) {
        const int32_t slot = side->end;
        const int32_t ahead = ((slot - world.fadeSkid) % n + n) % n;
        // the next slot to hand out ends the walk; a mark still growing holds back the ones after it
        if (slot == world.nextSkid || ahead >= newest || world.SkidHeld(slot)) {
            stopped = true;
            break;
        }
        const SKIDMARK& mark = world.skids[slot];
        if (mark.active && mark.fadeIndex < 0 && mark.count >= 1 && OnGround(mark, bx_, bz_)) {
            list_[static_cast<size_t>(listed++)] = slot;
            side->holds[static_cast<size_t>(slot)] = 1;
            side->marks += 1;
            pairs += mark.count + 1;
        }
        side->end = slot + 1 == n ? 0 : slot + 1;
        if (listed == kListSize) {
            world.DrawSkidCoverage(list_.data(), listed);
            // the software renderer keeps every triangle sent until a flush:
            // a whole ring at once would hold hundreds of megabytes of them
            glFlush();
            listed = 0;
        }
    }
    world.DrawSkidCoverage(list_.data(), listed);
    return stopped;
}

void MarkLayer::Update(const MAINCLASS& world)
{
    if (slots_ == 0 || supported_ == 0 || world.skids == nullptr || world.numSkids != slots_) return;
    const int32_t n = slots_;
    const int32_t window = world.FadingWindow();
    const auto ahead = [&](int32_t slot) { return ((slot - world.fadeSkid) % n + n) % n; };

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
        const int32_t since = lastTry_ < 0 ? n : ((world.nextSkid - lastTry_) % n + n) % n;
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
        // the other side starts its next walk from nothing
        back().marks = 0;
        back().start = back().end = 0;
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

void MarkLayer::Draw(const MAINCLASS& world) const
{
    if (!shown_) return;
    const float bx = world.bounds.x, bz = world.bounds.z;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);  // black stays black under the darkening's fog
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, front().texture);
    // the texel as it is, black with the coverage for opacity: a one-channel
    // texture modulated would take its opacity from the vertex colour
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f), glVertex3f(-bx, 0.0f, bz);
    glTexCoord2f(1.0f, 1.0f), glVertex3f(bx, 0.0f, bz);
    glTexCoord2f(1.0f, 0.0f), glVertex3f(bx, 0.0f, -bz);
    glTexCoord2f(0.0f, 0.0f), glVertex3f(-bx, 0.0f, -bz);
    glEnd();
    glPopAttrib();
}

int64_t MarkLayer::Bytes() const
{
    int64_t bytes = 0;
    for (const Side& side : sides_)
        if (side.texture != 0) bytes += int64_t{width_} * height_;
    return bytes;
}

void MarkLayer::Release()
{
    for (Side& side : sides_) {
        if (side.texture != 0) glDeleteTextures(1, &side.texture);
        side.texture = 0;
        side.marks = 0;
        side.start = side.end = 0;
    }
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    width_ = height_ = 0;
    shown_ = false;
    rebuilding_ = Walk::None;
    ++version_;
}
