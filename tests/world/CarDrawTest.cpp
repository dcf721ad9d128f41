// A car's own model copy and its draw, through real OpenGL feedback: the
// shadow strip under the box, each group inside its joint's matrix, and
// nothing at all for a parked car; rasterised, the body drawn before its
// stencil-masked shadow gives the plain order's pixels.
#include "data/CarData.h"
#include "data/MilkshapeModel.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "maths/ViewMatrices.h"
#include "support/GlTest.h"
#include "world/Car.h"
#include "world/Frustum.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

class CarDraw : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        // Look straight down: world x to the right, world z down the screen.
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    }
};

// Twelve root joints; the body (joint 11) stands at x = 0.5 and carries one
// triangle lying flat at y = 0.1 from x 0.5 to 0.7 and z -0.2 to 0.2.
void BuildCar(MS3D* m)
{
    m->numJoints = kCarJointCount;
    m->joints = new MS3D_JOINT[kCarJointCount];
    for (int j = 0; j < kCarJointCount; j++) std::snprintf(m->joints[j].name, 32, "j%d", j);
    m->joints[11].position = MakePoint(0.5f, 0.0f, 0.0f);
    m->numVertices = 3;
    m->vertices = new MS3D_VERTEX[3];
    m->vertices[0].position = MakePoint(0.5f, 0.1f, -0.2f);
    m->vertices[1].position = MakePoint(0.7f, 0.1f, -0.2f);
    m->vertices[2].position = MakePoint(0.5f, 0.1f, 0.2f);
    for (int v = 0; v < 3; v++) m->vertices[v].boneId = 11;
    m->numTriangles = 1;
    m->triangles = new MS3D_TRIANGLE[1];
    for (int k = 0; k < 3; k++) m->triangles[0].vertexIndices[k] = static_cast<uint16_t>(k);
    m->numGroups = 1;
    m->groups = new MS3D_GROUP[1];
    m->groups[0].numTriangles = 1;
    m->groups[0].triangleIndices = new uint16_t[1]{0};
}

float WindowX(float x) { return (x + 1.0f) * 128.0f; }

// One type made from BuildCar's model and one car of it, its skeleton posed;
// shape, when given, changes the model before it is set up. The car is parked.
struct TestCar {
    MS3D model;
    ONEMODEL prototype;
    ONECAR car;
    bool copied = false;

    explicit TestCar(const std::function<void(MS3D*)>& shape = nullptr)
    {
        BuildCar(&model);
        if (shape) shape(&model);
        model.InitialSetup();
        prototype.Load(&model);
        copied = car.CopyFrom(&prototype);
        if (copied) car.model->UpdateSkeleton();
    }
};

TEST_F(CarDraw, InstanceSharesListsAndOwnsJoints)
{
    MS3D m;
    BuildCar(&m);
    m.InitialSetup();
    ONEMODEL prototype;
    prototype.Load(&m);
    prototype.UpdateSkeleton();
    {
        ONECAR car;
        ASSERT_TRUE(car.CopyFrom(&prototype));
        ONEMODEL* const copy = car.model;
        EXPECT_EQ(copy->displayLists, prototype.displayLists);
        EXPECT_EQ(copy->groupBone, prototype.groupBone);
        EXPECT_NE(copy->joints, prototype.joints);
        EXPECT_NE(copy->dirty, prototype.dirty);
        EXPECT_EQ(copy->numJoints, kCarJointCount);
        EXPECT_FLOAT_EQ(copy->boxMax[0], 0.2f);
        for (int j = 0; j < kCarJointCount; j++) EXPECT_EQ(copy->dirty[j], 1);
        EXPECT_FLOAT_EQ(copy->joints[11].absolute.m[12], 0.5f);

        // Moving the copy's body leaves the prototype's alone.
        copy->joints[11].animTranslation = MakePoint(0.0f, 1.0f, 0.0f);
        copy->dirty[11] = 1;
        copy->UpdateSkeleton();
        EXPECT_FLOAT_EQ(copy->joints[11].absolute.m[13], 1.0f);
        EXPECT_FLOAT_EQ(prototype.joints[11].absolute.m[13], 0.0f);
    }
    // The car is gone; the type's lists must have survived it.
    EXPECT_EQ(glIsList(prototype.displayLists[0]), GL_TRUE);
}

TEST_F(CarDraw, ParkedCarEmitsNothing)
{
    TestCar fixture;
    ASSERT_TRUE(fixture.copied);
    ONECAR& car = fixture.car;
    ASSERT_EQ(car.state, -1);
    EXPECT_TRUE(CaptureFeedback([&] { car.Draw(1.0f, 0, 0); }).empty());
}

TEST_F(CarDraw, DrivingCarDrawsShadowThenGroupsInTheirJoints)
{
    TestCar fixture;
    ASSERT_TRUE(fixture.copied);
    ONECAR& car = fixture.car;
    car.state = 0;
    car.position = MakePoint(0.4f, 0.0f, 0.0f);  // 0.2 world units at scale 0.5

    const std::vector<FeedbackPrimitive> drawn = CaptureFeedback([&] { car.Draw(0.5f, 0, 0); });
    ASSERT_EQ(drawn.size(), 3u);  // the shadow strip's two triangles, then the body's one

    // Shadow: the joint-space box (x 0 to 0.2, z -0.2 to 0.2) grown by 1.1,
    // black, just above the ground; s runs along x and t from the box's far z
    // (the bottom of this view) to its near z.
    float left = 1e9f, right = -1e9f;
    for (int p = 0; p < 2; p++) {
        ASSERT_EQ(drawn[p].vertices.size(), 3u);
        for (const FeedbackVertex& v : drawn[p].vertices) {
            EXPECT_EQ(v.r, 0.0f);
            EXPECT_EQ(v.a, 1.0f);
            EXPECT_NEAR(v.z, (0.025f + 1.0f) * 0.5f, 1e-4f);
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
    }
    EXPECT_NEAR(left, WindowX(0.2f), 0.01f);
    EXPECT_NEAR(right, WindowX(0.2f + 0.22f), 0.01f);
    for (int p = 0; p < 2; p++) {
        for (const FeedbackVertex& v : drawn[p].vertices) {
            EXPECT_EQ(v.s, v.x < (left + right) * 0.5f ? 0.0f : 1.0f);
            EXPECT_EQ(v.t, v.y < 128.0f ? 0.0f : 1.0f);
            EXPECT_NEAR(std::fabs(v.y - 128.0f), 0.22f * 128.0f, 0.01f);
        }
    }

    // Body: placed by joint 11 back where the file had it, plus the car's offset, white.
    float bodyLeft = 1e9f;
    for (const FeedbackVertex& v : drawn[2].vertices) {
        EXPECT_EQ(v.r, 1.0f);
        bodyLeft = std::min(bodyLeft, v.x);
    }
    EXPECT_NEAR(bodyLeft, WindowX(0.2f + 0.5f), 0.01f);

    // The draw leaves the state as the rest of the scene expects it, with the
    // paint bound last.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE) << "the offset is the shadow's alone";
    GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (const GLfloat c : colour) EXPECT_EQ(c, 1.0f);
}

// The car turns about its own place by its heading in degrees: at 90 the body,
// half a unit along the model's x, lies half a unit along world -z.
TEST_F(CarDraw, CarTurnsByItsHeadingAboutItsPlace)
{
    TestCar fixture;
    ASSERT_TRUE(fixture.copied);
    ONECAR& car = fixture.car;
    car.state = 0;
    car.position = MakePoint(0.4f, 0.0f, 0.0f);
    car.rotation.y = 90.0f;

    const std::vector<FeedbackPrimitive> drawn = CaptureFeedback([&] { car.Draw(0.5f, 0, 0); });
    ASSERT_EQ(drawn.size(), 3u);
    float low = 1e9f, high = -1e9f, bodyLeft = 1e9f, bodyRight = -1e9f;
    for (const FeedbackVertex& v : drawn[2].vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
        bodyLeft = std::min(bodyLeft, v.x);
        bodyRight = std::max(bodyRight, v.x);
    }
    // World z -0.5 to -0.7 is window y 192 to 217.6 in this view; model z
    // -0.2 to 0.2 becomes world x, moved by the car's 0.2.
    EXPECT_NEAR(low, 1.5f * 128.0f, 0.01f);
    EXPECT_NEAR(high, 1.7f * 128.0f, 0.01f);
    EXPECT_NEAR(bodyLeft, WindowX(0.2f - 0.2f), 0.01f);
    EXPECT_NEAR(bodyRight, WindowX(0.2f + 0.2f), 0.01f);
}

// Body first with a stencil mark, then the shadow outside it: pixel for pixel
// the picture of shadow then body, over a ground that holds another car's mark.
TEST_F(CarDraw, StencilMarkedDrawGivesThePlainPicture)
{
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    ASSERT_GE(stencilBits, 3) << "the headless surface has no stencil buffer: the marked draw is never used";

    TestCar fixture([](MS3D* m) {
        m->joints[11].position = MakePoint(0.0f, 0.0f, 0.0f);  // the box under the body
        // farther from the eye than the shadow's plane (this view's depth
        // grows with y), as a tyre's bottom is: only the mark keeps the
        // shadow drawn after the body from covering it
        for (int v = 0; v < 3; v++) m->vertices[v].position.y = 0.05f;
    });
    ASSERT_TRUE(fixture.copied);
    ONECAR& car = fixture.car;
    car.state = 0;

    glEnable(GL_DEPTH_TEST);
    const auto picture = [&](int mark) {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // an earlier car's mark over the left half of the shadow must not hide it
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 2, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glScissor(0, 0, static_cast<GLsizei>(WindowX(0.62f)), 256);
        glEnable(GL_SCISSOR_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        car.Draw(1.0f, 0, mark);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        std::vector<unsigned char> rgb(256 * 256 * 3);
        glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    };
    const std::vector<unsigned char> plain = picture(0);
    const std::vector<unsigned char> marked = picture(1);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    EXPECT_TRUE(plain == marked);
    // the fixture shows all three: body, shadow beside it, and ground
    size_t white = 0, black = 0, grey = 0;
    for (size_t i = 0; i < marked.size(); i += 3) {
        white += marked[i] == 255;
        black += marked[i] == 0;
        grey += marked[i] == 128 || marked[i] == 127;
    }
    EXPECT_GT(white, 100u);
    EXPECT_GT(black, 100u);
    EXPECT_GT(grey, 100u);
}

// Cars wholly outside the view are not sent; one whose middle is out of view
// but whose body or shadow reaches in still is.
TEST_F(CarDraw, OnlyCarsWhollyOutOfViewAreLeftOut)
{
    TestCar fixture;  // its box: x 0 to 0.2, y 0 to 0.1, z -0.2 to 0.2 about the car's place
    ASSERT_TRUE(fixture.copied);
    ONECAR& car = fixture.car;

    FRUSTUM view;  // the eye at the origin looking down -z
    view.ExtractFrustumFaster(PerspectiveMatrix(45.0, 1.0, 0.25, 100.0), MATRIX());

    struct Place {
        float x, z;  // world units; the car is drawn at scale 0.5
        bool out;
    };
    // At z = -10 the view's half width is 10 tan 22.5 = 4.14.
    const Place places[] = {
        {0.0f, -10.0f, false},  // ahead
        {0.0f, 10.0f, true},    // behind the eye
        {4.2f, -10.0f, false},  // just past the right edge, its box reaching in
        {9.0f, -10.0f, true},   // far to the right
        {0.0f, -120.0f, true},  // beyond the far plane
    };
    car.state = 0;
    for (const Place& p : places) {
        car.position = MakePoint(p.x / 0.5f, 0.0f, p.z / 0.5f);
        EXPECT_EQ(car.OutOfView(0.5f, view), p.out) << p.x << ", " << p.z;
    }
    car.state = -1;  // a parked car is never drawn, and never called out of view
    EXPECT_FALSE(car.OutOfView(0.5f, view));
}

}  // namespace
