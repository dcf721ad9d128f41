// The frame's view as a value: the still frame's key follows every bit of
// the view and of the choices beside it, with no OpenGL context; and what a
// scene's frame loaded into OpenGL is what its view record says.
#include "TwoScenes.h"
#include "maths/ViewMatrices.h"
#include "scene/FrameState.h"
#include "scene/SSMain.h"
#include "scene/StillFrame.h"
#include "world/FrameView.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

FrameView ViewOf(VECTOR3D eye, int width, int height)
{
    FrameView view;
    view.projection = PerspectiveMatrix(45.0f, static_cast<float>(width) / static_cast<float>(height), 0.25, 3000.0f);
    view.viewport[2] = width;
    view.viewport[3] = height;
    view.Look(LookAtMatrix(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    return view;
}

struct KeyChoices {
    float shade = 1.0f;
    uint32_t ground = 7;
    uint32_t sky = 3;
    bool tiled = true;
    bool opaque = true;
};

StillFrameKey KeyOf(const FrameView& view, const KeyChoices& c)
{
    return StillFrameKeyFor(view, c.shade, c.ground, c.sky, c.tiled, c.opaque);
}

}  // namespace

TEST(StillFrameKeyOfAView, FollowsEveryBitOfTheViewAndTheChoices)
{
    const VECTOR3D eye = {0.0f, 34.6f, 20.0f};
    const FrameView view = ViewOf(eye, 320, 180);
    const KeyChoices choices;
    EXPECT_TRUE(KeyOf(view, choices) == KeyOf(ViewOf(eye, 320, 180), choices)) << "the same view made again";

    const struct {
        const char* what;
        std::function<void(FrameView*, KeyChoices*)> change;
    } changes[] = {
        {"the eye moved by one step of a float",
         [&](FrameView* v, KeyChoices*) { *v = ViewOf({0.0f, std::nextafter(34.6f, 40.0f), 20.0f}, 320, 180); }},
        {"a wider view", [&](FrameView* v, KeyChoices*) { *v = ViewOf(eye, 321, 180); }},
        {"the viewport moved", [](FrameView* v, KeyChoices*) { v->viewport[0] = 1; }},
        {"a darkening", [](FrameView*, KeyChoices* c) { c->shade = 0.5f; }},
        {"another ground picture", [](FrameView*, KeyChoices* c) { c->ground = 8; }},
        {"no sky", [](FrameView*, KeyChoices* c) { c->sky = 0; }},
        {"one picture, not tiled", [](FrameView*, KeyChoices* c) { c->tiled = false; }},
        {"a translucent ground", [](FrameView*, KeyChoices* c) { c->opaque = false; }},
    };
    for (const auto& c : changes) {
        FrameView changedView = view;
        KeyChoices changedChoices = choices;
        c.change(&changedView, &changedChoices);
        EXPECT_FALSE(KeyOf(changedView, changedChoices) == KeyOf(view, choices)) << c.what;
    }
}

namespace {
class FrameViewInOpenGl : public TwoScenesTest {
protected:
    void SetUp() override
    {
        TwoScenesSetUp(200, 0);
        scene.world->camera.HoldShot(scene.world, 2);  // a tumble: every element of the view moves
    }

    // Each part of the record against what OpenGL holds now.
    void ExpectOpenGlHolds(const FrameView& view, bool matrices, const char* when)
    {
        SCOPED_TRACE(when);
        MATRIX projection, modelview;
        glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
        if (matrices) {
            EXPECT_EQ(std::memcmp(projection.m, view.projection.m, sizeof projection.m), 0) << "projection";
            EXPECT_EQ(std::memcmp(modelview.m, view.modelview.m, sizeof modelview.m), 0) << "modelview";
        }
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], view.viewport[i]) << "viewport " << i;
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, view.lit);
        EXPECT_EQ(glIsEnabled(GL_LIGHT0) == GL_TRUE, view.lit);
        GLint depthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(depthFunc, static_cast<GLint>(kSceneDepthTest));
        float clear[4] = {}, colour[4] = {}, modelAmbient[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
        float ambient[4] = {}, diffuse[4] = {}, position[4] = {};
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glGetLightfv(GL_LIGHT0, GL_POSITION, position);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(clear[i], view.clearColour[i]) << "clear colour " << i;
            EXPECT_EQ(colour[i], 1.0f) << "the colour the draws start from " << i;
            EXPECT_EQ(modelAmbient[i], view.light.modelAmbient[i]) << i;
            EXPECT_EQ(ambient[i], view.light.ambient[i]) << i;
            EXPECT_EQ(diffuse[i], view.light.diffuse[i]) << i;
            EXPECT_EQ(position[i], view.light.position[i]) << "light in eye coordinates " << i;
        }
    }
};
}  // namespace

// The scene loads its own matrices where it called GLU: after a whole frame
// (no overlay, so nothing draws under other matrices at the end) OpenGL
// still holds the record; and inside a darkened frame its fog is the
// record's too.
TEST_F(FrameViewInOpenGl, WhatTheFrameLoadedIsTheRecord)
{
    for (int frame = 0; frame < 20; ++frame) {
        scene.Update(kFrame);
        scene.Draw();
        ExpectOpenGlHolds(scene.frameView, true, "after a frame");
        EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
    }
    // the plane extraction from the record's own matrices
    FRUSTUM planes;
    planes.ExtractFrustumFaster(scene.frameView.projection, scene.frameView.modelview);
    EXPECT_EQ(std::memcmp(planes.frustum, scene.frameView.frustum.frustum, sizeof planes.frustum), 0);

    settings.SHOWMESSAGES = true;
    scene.messageTimer = -1.0f;  // the message is in
    scene.knobs.heldMessageAlpha = 0.5f;
    scene.Update(kFrame);
    ASSERT_TRUE(scene.Prepare(true));
    scene.Step();
    scene.MakeView();
    LoadFrameState(scene.frameView);
    EXPECT_TRUE(scene.frameView.fogged);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
    ExpectOpenGlHolds(scene.frameView, true, "inside a darkened frame");
    scene.Render();
}
