// The still frame's copy: a colour renderbuffer of the view's size that the
// frame is blitted into and back from, unscaled, so every pixel comes back
// as it was; contexts without framebuffer objects, and views larger than
// kLargestCopiedPixels, keep no copy. Nothing drawn
// under the marks leaves depth (the ground is drawn without the depth test,
// and the sky's depth is cleared after it), so the colours are all there is
// to keep.
#define GL_GLEXT_PROTOTYPES 1
#include "scene/StillFrame.h"

#include "scene/FramebufferBindings.h"

#include "scene/SSMain.h"
#include "world/FrameView.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

bool StillFrameKey::operator==(const StillFrameKey& other) const
{
    // byte for byte: a matrix that differs in any bit may move a pixel
    return std::memcmp(this, &other, sizeof *this) == 0;
}

StillFrameKey StillFrameKeyFor(const FrameView& view, float shade, uint32_t ground, uint32_t skyList, bool tiled,
                               bool groundOpaque)
{
    StillFrameKey key;
    std::memcpy(key.modelview, view.modelview.m, sizeof key.modelview);
    std::memcpy(key.projection, view.projection.m, sizeof key.projection);
    std::memcpy(key.viewport, view.viewport, sizeof key.viewport);
    key.shade = shade;
    key.ground = ground;
    key.skyList = skyList;
    key.tiled = tiled ? 1 : 0;
    key.groundOpaque = groundOpaque ? 1 : 0;
    return key;
}

namespace {

// A blit between the view's rectangle in the frame being drawn (whichever
// framebuffer is bound for drawing) and the copy; the scene's frame has no
// scissor to cut it short.
void Blit(GLuint copy, const int32_t* viewport, bool intoCopy)
{
    const KeptBindings kept;
    const GLuint frame = kept.drawn();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, intoCopy ? frame : copy);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, intoCopy ? copy : frame);
    const GLint x = viewport[0], y = viewport[1], w = viewport[2], h = viewport[3];
    if (intoCopy)
        glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        glBlitFramebuffer(0, 0, w, h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// A framebuffer object with the colour renderbuffer attached; false when the
// context cannot draw into it.
bool AttachCopy(GLuint framebuffer, GLuint colour)
{
    const KeptBindings kept;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool StillFrame::Holds(const StillFrameKey& key, int32_t lowestChangedSkid) const
{
    return valid_ && lowestChangedSkid >= prefix_ && key == key_;
}

bool StillFrame::Capture(const StillFrameKey& key, int32_t prefix)
{
    valid_ = false;
    if (unsupported_) return false;
    const int32_t w = key.viewport[2], h = key.viewport[3];
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > largestPixels) return false;
    if (framebuffer_ != 0 && (w != width_ || h != height_)) Release();
    if (framebuffer_ == 0) {
        if (!HasFramebufferObjects()) {
            unsupported_ = true;
            return false;
        }
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (!AttachCopy(framebuffer_, colour_)) {
            Release();
            unsupported_ = true;
            return false;
        }
        width_ = w;
        height_ = h;
    }
    Blit(framebuffer_, key.viewport, true);
    key_ = key;
    prefix_ = prefix;
    valid_ = true;
    return true;
}

void StillFrame::Restore() const
{
    if (valid_) Blit(framebuffer_, key_.viewport, false);
}

void StillFrame::Release()
{
    valid_ = false;
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
    framebuffer_ = 0;
    colour_ = 0;
    width_ = 0;
    height_ = 0;
}

// The scene's part: draw in full, or start from the copy; keep a copy once
// the camera has held still for a frame and enough marks are laid to be
// worth it, and take newly laid marks into it as they add up.
namespace {
constexpr int32_t kMarksWorthACopy = 32;
}  // namespace

int32_t SSMAIN::DrawUnderMovingParts(const FrameView& view, bool sky)
{
    const auto drawFresh = [&](bool bodiesMarked) {
        if (knobs.referenceDraw || !groundOpaque) {
            if (sky) glCallList(world->skyList);
            DrawGround(view);
        } else {
            DrawSkyAndGround(view, sky, bodiesMarked);
        }
    };
    if (knobs.referenceDraw) {
        drawFresh(false);  // a frame drawn the plain way changes nothing the copy shows
        return 0;
    }
    if (!worldReady || world->skids == nullptr) {
        stillFrame.Drop();
        stillWatch.lastKeyValid = false;
        drawFresh(DrawBodiesFirst(view));
        return 0;
    }
    StillFrameKey key =
        StillFrameKeyFor(view, darkening.kept, groundTexture, sky ? world->skyList : 0, settings->TILEBG, groundOpaque);
    key.markLayer = GroundLayer() != nullptr ? markLayer.version() : 0;
    const bool cameraStill = stillWatch.lastKeyValid && key == stillWatch.lastKey;
    stillWatch.lastKey = key;
    stillWatch.lastKeyValid = true;

    // the marks from drawn up to settled, and a copy of the frame with them
    const auto copyUpTo = [&](int32_t drawn, int32_t settled) {
        world->DrawSkids(view, static_cast<float>(frameTime), drawn, settled, GroundLayerHolds());
        if (stillFrame.Capture(key, settled)) world->ForgetSkidChanges();
        return settled;
    };
    if (stillFrame.Holds(key, world->lowestChangedSkid)) {
        stillFrame.Restore();
        ++stillWatch.framesFromCopy;
        const int32_t copied = stillFrame.prefix();
        const int32_t settled = world->SettledSkids();
        return settled - copied < kMarksWorthACopy ? copied : copyUpTo(copied, settled);
    }
    // a moving shot keeps nothing for the next frame: its cars may go first
    drawFresh(!cameraStill && DrawBodiesFirst(view));
    const int32_t settled = cameraStill ? world->SettledSkids() : 0;
    if (settled < kMarksWorthACopy) {
        stillFrame.Drop();
        return 0;
    }
    return copyUpTo(0, settled);
}

bool SSMAIN::DrawBodiesFirst(const FrameView& view)
{
    // Every pixel the bodies leave then pays for a stencil test: counted in
    // instructions, that cost more than it saved in an orbit round a car
    // (its sphere a fifth of the view), and saved 2 to 15 % in mounted shots.
    constexpr float kShareWorthIt = 0.3f;
    if (!worldReady || !groundOpaque || darkening.covered || !world->CanDrawBodiesFirst() ||
        world->CarsShareOfView(view) < kShareWorthIt)
        return false;
    // the state the cars meet after the ground and the marks
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    world->DrawCarBodies(view);
    glDisable(GL_CULL_FACE);
    plan.bodiesFirst = true;
    return true;
}
