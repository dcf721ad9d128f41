// A car's own model copy and its draw, through real OpenGL feedback: the
// shadow strip under the box, each group inside its joint's matrix, and
// nothing at all for a parked car.
#include "data/CarData.h"
#include "data/MilkshapeModel.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "support/GlTest.h"
#include "world/Car.h"

#include <algorithm>
#include <cstdio>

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
    MS3D m;
    BuildCar(&m);
    m.InitialSetup();
    ONEMODEL prototype;
    prototype.Load(&m);
    ONECAR car;
    ASSERT_TRUE(car.CopyFrom(&prototype));
    car.model->UpdateSkeleton();
    ASSERT_EQ(car.state, -1);
    EXPECT_TRUE(CaptureFeedback([&] { car.Draw(1.0f, 0); }).empty());
}

TEST_F(CarDraw, DrivingCarDrawsShadowThenGroupsInTheirJoints)
{
    MS3D m;
    BuildCar(&m);
    m.InitialSetup();
    ONEMODEL prototype;
    prototype.Load(&m);
    ONECAR car;
    ASSERT_TRUE(car.CopyFrom(&prototype));
    car.model->UpdateSkeleton();
    car.state = 0;
    car.position = MakePoint(0.4f, 0.0f, 0.0f);  // 0.2 world units at scale 0.5

    const std::vector<FeedbackPrimitive> drawn = CaptureFeedback([&] { car.Draw(0.5f, 0); });
    ASSERT_EQ(drawn.size(), 3u);  // the shadow strip's two triangles, then the body's one

    // Shadow: the joint-space box (x 0 to 0.2, z -0.2 to 0.2) grown by 1.1, black.
    float left = 1e9f, right = -1e9f;
    for (int p = 0; p < 2; p++) {
        ASSERT_EQ(drawn[p].vertices.size(), 3u);
        for (const FeedbackVertex& v : drawn[p].vertices) {
            EXPECT_EQ(v.r, 0.0f);
            EXPECT_EQ(v.a, 1.0f);
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            EXPECT_TRUE(v.s == 0.0f || v.s == 1.0f);
        }
    }
    EXPECT_NEAR(left, WindowX(0.2f), 0.01f);
    EXPECT_NEAR(right, WindowX(0.2f + 0.22f), 0.01f);

    // Body: placed by joint 11 back where the file had it, plus the car's offset, white.
    float bodyLeft = 1e9f;
    for (const FeedbackVertex& v : drawn[2].vertices) {
        EXPECT_EQ(v.r, 1.0f);
        bodyLeft = std::min(bodyLeft, v.x);
    }
    EXPECT_NEAR(bodyLeft, WindowX(0.2f + 0.5f), 0.01f);
}

}  // namespace
