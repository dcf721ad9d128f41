// The still frame: while the camera holds still, frames start from a copy
// of the ground and the laid skid marks and come out as the full draw does,
// a fading mark drawn over the copy; a mark under the copy that changes, or
// a new ground, sends the next frame back to the full draw.
#define GL_GLEXT_PROTOTYPES 1  // framebuffer objects, as the host may draw into one
#include "TwoScenes.h"
#include "scene/SSMain.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// With no mark growing or fading the copy holds them all: a ring too small
// for the mark layer, so that every mark is drawn as a strip.
class StillFrameTest : public TwoScenesTest {
protected:
    void SetUp() override { TwoScenesSetUp(200, 120); }
};
}  // namespace

TEST_F(StillFrameTest, StillFramesStartFromTheCopyAndAChangedMarkEndsIt)
{
    // the overview's camera eases in and then holds still
    for (int i = 0; i < 150; ++i) Frame();
    const int64_t fromCopy = scene.stillWatch.framesFromCopy;
    ASSERT_GT(fromCopy, 0) << "the camera never held still";
    const auto still = Frame();
    EXPECT_EQ(scene.stillFrame.prefix(), scene.world->numSkids) << "with no mark changing, all are in the copy";
    EXPECT_EQ(scene.stillWatch.framesFromCopy, fromCopy + 1);
    EXPECT_EQ(still.first, still.second) << "a frame from the copy differs from the full draw";

    // a mark under the copy grows: the copy no longer shows it
    for (SSMAIN* s : {&scene, &reference})
        s->world->UpdateSkid(10, {0.0f, 0.01f, 0.0f}, {0.5f, 0.01f, 0.5f}, 0.9f, true);
    const auto changed = Frame();
    EXPECT_EQ(scene.stillWatch.framesFromCopy, fromCopy + 1) << "a changed mark was drawn from the copy";
    EXPECT_NE(changed.first, still.first);
    EXPECT_EQ(changed.first, changed.second);

    // the camera still holds: that frame took a new copy, and the next one
    // starts from it
    const auto after = Frame();
    EXPECT_EQ(scene.stillWatch.framesFromCopy, fromCopy + 2);
    EXPECT_EQ(after.first, after.second);

    // a mark fades: the copy holds the marks below it, and the frames go on
    // starting from it while it fades
    // (the ring gone round so far that slot 50 lies where marks fade)
    for (SSMAIN* s : {&scene, &reference}) {
        s->world->nextSkid = 40;
        s->world->fadeSkid = 60;
        s->world->skids[50].fadeIndex = 0;
    }
    Frame();  // drawn in full, and copied up to the fading mark
    EXPECT_EQ(scene.stillFrame.prefix(), 50);
    for (int i = 0; i < 3; ++i) {
        const auto fading = Frame();
        EXPECT_EQ(fading.first, fading.second) << "frame " << i << " of the fade";
    }
    EXPECT_EQ(scene.stillWatch.framesFromCopy, fromCopy + 5);

    // a new ground under the old one's name: drawn in full
    scene.SetGround(scene.groundTexture, scene.groundOpaque);
    Frame();
    EXPECT_EQ(scene.stillWatch.framesFromCopy, fromCopy + 5) << "a new ground was drawn from the copy";
}

// A view larger than the copy's bound keeps none: its still frames are drawn
// in full, as the reference is.
TEST_F(StillFrameTest, AViewLargerThanTheBoundKeepsNoCopy)
{
    scene.stillFrame.largestPixels = static_cast<int64_t>(kSide) * kSide - 1;
    for (int i = 0; i < 150; ++i) Frame();
    const auto still = Frame();
    EXPECT_EQ(scene.stillWatch.framesFromCopy, 0) << "a frame came from a copy over the bound";
    EXPECT_EQ(still.first, still.second);
}

// A host that draws the scene into a framebuffer of its own gets the copy
// put back there, and its bindings back as they were.
TEST_F(StillFrameTest, AFrameDrawnIntoAFramebufferObjectComesBackThere)
{
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSide, kSide);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    for (int i = 0; i < 150; ++i) Frame();
    const auto still = Frame();
    EXPECT_GT(scene.stillWatch.framesFromCopy, 0);
    EXPECT_EQ(still.first, still.second);
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(static_cast<GLuint>(drawn), framebuffer);
    EXPECT_EQ(static_cast<GLuint>(read), framebuffer);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
}
