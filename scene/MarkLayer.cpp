// The mark layer: copies of the ground's picture, one per tile that settled
// marks cross, with those marks painted in through a framebuffer object as
// the frame's strips would draw them over the tile (black, their own
// opacity, blended: each keeps 1 - a of the colour under it, whatever their
// order). A copy is the picture texel for texel wherever no mark lies; the
// picture differs from the strips only where a mark's edge is softened
// within a texel of the picture, and by rounding.
//
// Marks fade oldest first, round the ring, so the layer holds the marks from
// a margin ahead of the next one to fade up to the newest laid one. Before
// the fading reaches its oldest mark, a second layer is painted a few
// thousand pairs a frame from further on, and takes its place when done.
#include "scene/MarkLayer.h"

#include "scene/FramebufferBindings.h"
#include "scene/SavedGlState.h"
#include "world/MainClass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// The slots nearest the fading stay out of the layer: a rebuild starts when
// the fading comes within half of them, and has the other half to finish.
// A thirty-second of the ring, from 16 to 128 slots: a ring of 1000 is
// rebuilt in a few frames, and with 31 slots instead of 128 left out its
// full frames did 4 to 7 % less work.
int32_t FadeMargin(int32_t slots) { return std::clamp(slots / 32, 16, 128); }
// Newly laid marks are taken in this many at a time (each time the still
// frame's copy is taken again).
constexpr int32_t kBatch = 64;
// Pairs painted into the layer being rebuilt per frame, some 8,000 small
// triangles (about half what a full ring of 1000 marks costs a frame as
// strips): a ring of a hundred thousand marks of some ten pairs is rebuilt
// in about seven seconds, while the fading, a mark or two a second, takes
// half a minute to come round the margin's first half.
constexpr int64_t kRebuildPairs = 4096;
constexpr int32_t kListSize = 1024;
// Both sides' copies together at most this: a picture of 1024 x 1024 has
// copies for all nine tiles (72 MB). With six, a ring of 100,000 spread
// wide kept 24,000 to 36,000 pairs a frame as strips, long marks reaching a
// tile without a copy (1.7 to 3.1 times the floor's frame); with nine,
// 2,300 to 3,400.
constexpr int64_t kMostBytes = int64_t{80} << 20;

constexpr int kSide = 2 * MarkLayer::kReach + 1;  // tiles across the painted block

int TileIndex(int i, int j) { return (j + MarkLayer::kReach) * kSide + i + MarkLayer::kReach; }

// Tiles in a set of them, a bit each.
int Count(uint32_t set) { return __builtin_popcount(set); }

// Slots from `from` forward round a ring of n to `slot`.
int32_t SlotsFrom(int32_t from, int32_t slot, int32_t n) { return ((slot - from) % n + n) % n; }

// The tiles lo..hi (of -kReach..kReach) whose inside a span l..h of the
// ground reaches into, along x or z, half being the picture's half-extent
// that way: tile i spans (2i - 1) half to (2i + 1) half. False when the
// span reaches past them.
bool TilesOf(float l, float h, float half, int* lo, int* hi)
{
    const float reach = (2.0f * MarkLayer::kReach + 1.0f) * half;
    if (!(l >= -reach && h <= reach)) return false;
    *lo = MarkLayer::kReach, *hi = -MarkLayer::kReach;
    for (int i = -MarkLayer::kReach; i <= MarkLayer::kReach; ++i) {
        const float middle = 2.0f * static_cast<float>(i);
        if ((middle + 1.0f) * half > l && (middle - 1.0f) * half < h) *lo = std::min(*lo, i), *hi = std::max(*hi, i);
    }
    return *lo <= *hi;
}

// The layer's OpenGL state for painting marks into a tile's copy: the
// tile's rectangle of the ground seen from above, laid onto the copy as the
// ground's quad lays the picture on it (its first row at the tile's far
// edge, +z), blended as the strips are over the ground, the copy's
// opacity kept. Everything the frame had is put back when this goes out of
// scope.
class IntoTile {
public:
    IntoTile(GLuint framebuffer, GLuint texture, int width, int height, float ox, float oz, float hx, float hz)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(ox - hx, ox + hx, oz + hz, oz - hz, -1.0, 1.0);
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
        glShadeModel(GL_SMOOTH);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    IntoTile(const IntoTile&) = delete;
    IntoTile& operator=(const IntoTile&) = delete;

private:
    KeptBindings kept_;   // put back last
    SavedGlState saved_;
};

// The tiles a mark crosses, i0..i1 across and j0..j1 along z; none when
// it is not finite or reaches past the tiles that may have copies.
struct TileSpan {
    bool within = false;
    int i0 = 0, i1 = -1, j0 = 0, j1 = -1;
};

TileSpan SpanOf(const MAINCLASS& world, const SKIDMARK& mark, float bx, float bz)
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
    TileSpan span;
    span.within = finite && TilesOf(lx, hx, bx, &span.i0, &span.i1) && TilesOf(lz, hz, bz, &span.j0, &span.j1);
    return span;
}
}  // namespace

bool MarkLayer::Supported()
{
    if (supported_ < 0) supported_ = HasFramebufferObjects() ? 1 : 0;
    return supported_ == 1;
}

void MarkLayer::Side::Forget()
{
    marks = 0;
    std::fill(std::begin(painted), std::end(painted), false);
    start = end = 0;
}

void MarkLayer::DeleteCopies()
{
    for (Side& side : sides_) {
        for (uint32_t& texture : side.texture) {
            if (texture != 0) glDeleteTextures(1, &texture);
            texture = 0;
        }
    }
}

bool MarkLayer::ReadPicture()
{
    GLint width = 0, height = 0, format = 0, filter[2] = {0, 0}, wrap[2] = {0, 0}, bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, picture_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap[1]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (width != pictureWidth_ || height != pictureHeight_ || format != pictureFormat_) {
        DeleteCopies();
    }
    pictureWidth_ = width;
    pictureHeight_ = height;
    pictureFormat_ = format;
    pictureFilter_[0] = filter[0], pictureFilter_[1] = filter[1];
    pictureWrap_[0] = wrap[0], pictureWrap_[1] = wrap[1];
    // a picture with smaller images would be drawn from them, which its copies lack
    return width > 0 && height > 0 && (filter[0] == GL_LINEAR || filter[0] == GL_NEAREST);
}

void MarkLayer::Reset(const MAINCLASS& world, uint32_t picture, bool tiled)
{
    shown_ = false;
    rebuilding_ = Walk::None;
    lastTry_ = -1;
    ++version_;
    tiled_ = tiled;
    picture_ = picture;
    slots_ = world.skids != nullptr ? world.numSkids : 0;
    bx_ = world.bounds.x;
    bz_ = world.bounds.z;
    const int32_t window = world.FadingWindow();
    if (slots_ - window - FadeMargin(slots_) < marksWorthALayer || !(bx_ > 0.0f && bz_ > 0.0f) || picture_ == 0 ||
        !Supported() || !ReadPicture()) {
        slots_ = 0;
        return;
    }
    // both sides' copies within the bound; beside one picture nothing lies under a mark
    const int64_t copies = kMostBytes / (2 * int64_t{pictureWidth_} * pictureHeight_ * 4);
    tilesAllowed_ = static_cast<int32_t>(std::min<int64_t>(copies, tiled ? kTiles : 1));
    if (tilesAllowed_ == 0) {
        slots_ = 0;
        return;
    }
    for (Side& side : sides_) {
        side.holds.assign(static_cast<size_t>(slots_), 0);
        side.Forget();
    }
    for (std::vector<int32_t>& list : list_) list.resize(kListSize);
    pairsCrossing_.assign(size_t{1} << kTiles, 0);
}

void MarkLayer::Prepare(const MAINCLASS& world, Side* side)
{
    std::fill(side->holds.begin(), side->holds.end(), 0);
    side->Forget();
    // The pairs of the marks that cross each set of tiles (a mark is held
    // only when every tile it crosses has a copy), then the set of tiles
    // allowed, the central one among them, that holds the most pairs for
    // its copies: the strips cost by the pair.
    std::fill(pairsCrossing_.begin(), pairsCrossing_.end(), 0);
    for (int32_t slot = 0; slot < slots_; ++slot) {
        const SKIDMARK& mark = world.skids[slot];
        if (!mark.active || mark.fadeIndex >= 0 || mark.count < 1) continue;
        const TileSpan span = SpanOf(world, mark, bx_, bz_);
        uint32_t crossed = 0;
        for (int j = span.j0; span.within && j <= span.j1; ++j)
            for (int i = span.i0; i <= span.i1; ++i) crossed |= 1u << TileIndex(i, j);
        pairsCrossing_[crossed] += mark.count + 1;
    }
    const uint32_t centre = 1u << TileIndex(0, 0);
    uint32_t best = centre;
    int64_t bestPairs = -1;
    for (uint32_t set = centre; set < pairsCrossing_.size(); set = (set + 1) | centre) {
        if (Count(set) > tilesAllowed_) continue;
        int64_t pairs = -int64_t{pairsWorthACopy} * (Count(set) - 1);
        for (uint32_t part = set; part != 0; part = (part - 1) & set) pairs += pairsCrossing_[part];
        // fewer copies for as many pairs
        if (pairs > bestPairs || (pairs == bestPairs && Count(set) < Count(best)))
            best = set, bestPairs = pairs;
    }
    for (int tile = 0; tile < kTiles; ++tile) {
        side->paintable[tile] = (best >> tile & 1u) != 0;
        // a copy no longer wanted goes, keeping both sides within the bound
        if (!side->paintable[tile] && side->texture[tile] != 0) {
            glDeleteTextures(1, &side->texture[tile]);
            side->texture[tile] = 0;
        }
    }
}

bool MarkLayer::PaintPicture(Side* side, int tile)
{
    if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
    glPushAttrib(GL_TEXTURE_BIT);
    uint32_t& texture = side->texture[tile];
    if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, pictureFormat_, pictureWidth_, pictureHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // sampled as the picture is
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, pictureFilter_[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, pictureFilter_[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, pictureWrap_[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, pictureWrap_[1]);
    bool copied = false;
    {
        // the picture read from the framebuffer, texel for texel
        const KeptBindings kept;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, pictureWidth_, pictureHeight_);
            // and the marks are painted into the copy through the same framebuffer
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            copied = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
    }
    glPopAttrib();
    if (!copied) {
        // marks of this walk may be held and not painted: the strips draw them all
        supported_ = 0;
        shown_ = false;
        ++version_;
        return false;
    }
    side->painted[tile] = true;
    return true;
}

void MarkLayer::PaintMarks(const MAINCLASS& world, Side* side, int tile, int32_t count)
{
    const int i = tile % kSide - kReach, j = tile / kSide - kReach;
    const IntoTile into(framebuffer_, side->texture[tile], pictureWidth_, pictureHeight_,
                        2.0f * bx_ * static_cast<float>(i), 2.0f * bz_ * static_cast<float>(j), bx_, bz_);
    world.DrawSkidList(list_[tile].data(), count);
    // The software renderer keeps every triangle sent until it has drawn
    // them, and a flush only starts that: a whole ring of 100,000 taken in
    // at once held 490 MB of them at its peak. Waiting for the drawing keeps
    // it to one batch.
    glFinish();
}

bool MarkLayer::WalkOn(const MAINCLASS& world, Side* side, int64_t budget)
{
    const int32_t n = slots_;
    const int32_t newest = n - world.FadingWindow();  // slots this far ahead of the fading are not laid yet
    int32_t listed[kTiles] = {};
    const auto flush = [&](int tile) {
        if (listed[tile] > 0) PaintMarks(world, side, tile, listed[tile]);
        listed[tile] = 0;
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
        side->end = slot + 1 == n ? 0 : slot + 1;
        if (!mark.active || mark.fadeIndex >= 0 || mark.count < 1) continue;
        // held when every tile it crosses may have a copy, else a strip
        const TileSpan span = SpanOf(world, mark, bx_, bz_);
        bool held = span.within;
        for (int j = span.j0; held && j <= span.j1; ++j)
            for (int i = span.i0; held && i <= span.i1; ++i) held = side->paintable[TileIndex(i, j)];
        if (!held) continue;
        for (int j = span.j0; j <= span.j1; ++j) {
            for (int i = span.i0; i <= span.i1; ++i) {
                const int tile = TileIndex(i, j);
                if (!side->painted[tile] && !PaintPicture(side, tile)) return false;
                list_[tile][static_cast<size_t>(listed[tile]++)] = slot;
                if (listed[tile] == kListSize) flush(tile);
            }
        }
        side->holds[static_cast<size_t>(slot)] = 1;
        side->marks += 1;
        pairs += mark.count + 1;
    }
    for (int tile = 0; tile < kTiles; ++tile) flush(tile);
    return stopped;
}

void MarkLayer::Update(const MAINCLASS& world)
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
        } else if (oldest < FadeMargin(n) / 2 && rebuilding_ == Walk::None) {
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
            Prepare(world, &side);
            side.start = side.end = (world.fadeSkid + FadeMargin(n)) % n;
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

uint32_t MarkLayer::PaintedTile(int i, int j) const
{
    if (!shown_ || std::max(std::abs(i), std::abs(j)) > kReach) return 0;
    const int tile = TileIndex(i, j);
    return front().painted[tile] ? front().texture[tile] : 0;
}

int64_t MarkLayer::Bytes() const
{
    int64_t bytes = 0;
    for (const Side& side : sides_)
        for (const uint32_t texture : side.texture)
            if (texture != 0) bytes += int64_t{pictureWidth_} * pictureHeight_ * 4;
    return bytes;
}

void MarkLayer::Release()
{
    DeleteCopies();
    for (Side& side : sides_) side.Forget();
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    pictureWidth_ = pictureHeight_ = pictureFormat_ = 0;
    shown_ = false;
    rebuilding_ = Walk::None;
    ++version_;
}
