// The view-volume planes of a frame's matrices, made without OpenGL: the
// ground's extent at the overview depth, point and sphere tests; and depth
// occlusion in a real context.
#include "maths/ViewMatrices.h"
#include "support/GlTest.h"
#include "world/FrameView.h"
#include "world/Frustum.h"

#include <GL/gl.h>

#include <cmath>

namespace {
constexpr double kAspect = 4.0 / 3.0;

MATRIX Perspective() { return PerspectiveMatrix(45.0, kAspect, 1.0, 100.0); }

// glOrtho(-8, 8, -4, 4, 1, 64): power-of-two extents keep the plane distances exact
MATRIX Ortho()
{
    MATRIX m;
    m.m[0] = 2.0f / 16.0f;
    m.m[5] = 2.0f / 8.0f;
    m.m[10] = -2.0f / 63.0f;
    m.m[14] = -65.0f / 63.0f;
    return m;
}

class FrustumTest : public ::testing::Test {
protected:
    FRUSTUM frustum;
};
class FrustumDepthTest : public GlTest {};
}  // namespace

TEST_F(FrustumTest, EdgesAtTheOverviewDepth)
{
    frustum.ExtractFrustumFaster(Perspective(), MATRIX());
    const float halfDepth = static_cast<float>(40.0 * std::tan(22.5 * 3.141592653589793 / 180.0));  // 16.57
    const VECTOR3D at = {0.0f, 0.0f, -40.0f};
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kTop, at).y, halfDepth, 1e-3f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kBottom, at).y, -halfDepth, 1e-3f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kRight, at).x, halfDepth * kAspect, 1e-3f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kLeft, at).x, -halfDepth * kAspect, 1e-3f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kFar, {0, 0, 0}).z, -100.0f, 1e-2f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kNear, {0, 0, 0}).z, -1.0f, 1e-4f);
    // the solved point keeps the other two coordinates
    const VECTOR3D top = frustum.PointAtEdgeOfFrustum(kTop, {3.0f, 99.0f, -40.0f});
    EXPECT_EQ(top.x, 3.0f);
    EXPECT_EQ(top.z, -40.0f);

    for (const int side : {6, -1, 100}) {
        const VECTOR3D none = frustum.PointAtEdgeOfFrustum(side, at);
        EXPECT_TRUE(CompareVectors(none, {0, 0, 0})) << side;
    }
    // a top plane with no y component cannot be solved for y
    FRUSTUM sideways = frustum;
    sideways.frustum[kTop][1] = 0.0f;
    EXPECT_FALSE(std::isfinite(sideways.PointAtEdgeOfFrustum(kTop, at).y));
}

TEST_F(FrustumTest, FullExtractionAgreesAndFollowsTheView)
{
    const MATRIX overview = LookAtMatrix({0, 40, 0}, {0, 0, 0}, {0, 0, -1});
    frustum.ExtractFrustumFaster(Perspective(), overview);
    FRUSTUM full;
    full.ExtractFrustum(Perspective(), overview);
    for (int side = 0; side < 6; ++side) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(full.frustum[side][i], frustum.frustum[side][i], 1e-4f);
        const float* n = frustum.frustum[side];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << side;
    }
    // in world coordinates the ground's centre is in view, a point above the eye is not
    EXPECT_TRUE(frustum.PointInFrustum({0, 0, 0}));
    EXPECT_FALSE(frustum.PointInFrustum({0, 50, 0}));
}

TEST_F(FrustumTest, FullExtractionHandlesAnOrthographicProjection)
{
    frustum.ExtractFrustum(Ortho(), MATRIX());
    EXPECT_FLOAT_EQ(frustum.PointAtEdgeOfFrustum(kRight, {0, 0, -10}).x, 8.0f);
    EXPECT_FLOAT_EQ(frustum.PointAtEdgeOfFrustum(kTop, {0, 0, -10}).y, 4.0f);
    EXPECT_NEAR(frustum.PointAtEdgeOfFrustum(kFar, {0, 0, 0}).z, -64.0f, 1e-4f);
}

TEST_F(FrustumTest, PointsAndSpheres)
{
    frustum.ExtractFrustum(Ortho(), MATRIX());
    struct Case {
        VECTOR3D p;
        bool inside;
    };
    const Case points[] = {
        {{0, 0, -10}, true},
        {{7.5f, 0, -10}, true},
        {{8, 0, -10}, false},  // exactly on the right plane
        {{0, -4, -10}, false}, // exactly on the bottom plane
        {{9, 0, -10}, false},
        {{0, 0, -0.5f}, false},
    };
    for (const Case& c : points) EXPECT_EQ(frustum.PointInFrustum(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;

    // 1 inside the right plane, 9 from the near plane
    EXPECT_NEAR(frustum.SphereInFrustum({7, 0, -10}, 2), 11.0f, 1e-4f);
    EXPECT_NEAR(frustum.SphereInFrustum2({7, 0, -10}, 2), 1.0f, 1e-4f);
    EXPECT_NEAR(frustum.SphereInFrustum2({0, 0, -30}, 1), 4.0f, 1e-4f);  // the top and bottom planes
    // 3 outside the right plane: more than the radius
    EXPECT_EQ(frustum.SphereInFrustum({11, 0, -10}, 2), 0.0f);
    EXPECT_EQ(frustum.SphereInFrustum2({11, 0, -10}, 2), 0.0f);
    EXPECT_EQ(frustum.SphereInFrustum({10, 0, -10}, 2), 0.0f);  // touching from outside

    EXPECT_TRUE(frustum.SphereInsideSinglePlaneFrustum(kRight, {9, 0, -10}, 2));
    EXPECT_FALSE(frustum.SphereInsideSinglePlaneFrustum(kRight, {10, 0, -10}, 2));
    EXPECT_FALSE(frustum.SphereInsideSinglePlaneFrustum(6, {0, 0, -10}, 2));
    EXPECT_FALSE(frustum.SphereInsideSinglePlaneFrustum(-1, {0, 0, -10}, 2));
}

TEST_F(FrustumDepthTest, PointsBehindDrawnGeometryAreOccluded)
{
    FrameView view;
    view.projection = Perspective();
    view.viewport[2] = view.viewport[3] = 256;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(view.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);  // a wall at z = -10 across the whole view
    glVertex3f(-50, -50, -10);
    glVertex3f(50, -50, -10);
    glVertex3f(50, 50, -10);
    glVertex3f(-50, 50, -10);
    glEnd();
    glFinish();
    const FRUSTUM frustum;
    EXPECT_TRUE(frustum.IsOccluded({0, 0, -20}, view));
    EXPECT_TRUE(frustum.IsOccluded({1, 1, -30}, view));
    EXPECT_FALSE(frustum.IsOccluded({0, 0, -5}, view));
    glDisable(GL_DEPTH_TEST);
}
