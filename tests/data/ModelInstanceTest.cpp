// The model prototype built from an MS3D held in memory: its group-to-joint
// table, box and display lists, and the changed flags that limit the joint
// update to the joints that moved and their descendants.
#include "data/MilkshapeModel.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "support/GlTest.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class ModelInstance : public GlTest {};

struct Tri {
    VECTOR3D corners[3];
    int8_t bone;
};

// One group per entry of groups: each lists triangles, all corners on the
// triangle's bone. joints: parent index per joint (-1 root), each placed 1
// along x from its parent.
void Build(MS3D* m, const std::vector<int>& parents, const std::vector<std::vector<Tri>>& groups)
{
    m->numJoints = static_cast<uint16_t>(parents.size());
    m->joints = new MS3D_JOINT[parents.size()];
    for (size_t j = 0; j < parents.size(); j++) {
        std::snprintf(m->joints[j].name, sizeof(m->joints[j].name), "joint%zu", j);
        if (parents[j] >= 0) std::snprintf(m->joints[j].parentName, 32, "joint%d", parents[j]);
        m->joints[j].position = MakePoint(1.0f, 0.0f, 0.0f);
    }
    size_t triangles = 0;
    for (const auto& g : groups) triangles += g.size();
    m->numVertices = static_cast<uint16_t>(triangles * 3);
    m->vertices = new MS3D_VERTEX[triangles * 3];
    m->numTriangles = static_cast<uint16_t>(triangles);
    m->triangles = new MS3D_TRIANGLE[triangles];
    m->numGroups = static_cast<uint16_t>(groups.size());
    m->groups = new MS3D_GROUP[groups.size()];
    int t = 0;
    for (size_t g = 0; g < groups.size(); g++) {
        m->groups[g].numTriangles = static_cast<uint16_t>(groups[g].size());
        m->groups[g].triangleIndices = new uint16_t[groups[g].size() + 1];
        for (size_t i = 0; i < groups[g].size(); i++, t++) {
            m->groups[g].triangleIndices[i] = static_cast<uint16_t>(t);
            for (int k = 0; k < 3; k++) {
                m->vertices[3 * t + k].position = groups[g][i].corners[k];
                m->vertices[3 * t + k].boneId = groups[g][i].bone;
                m->triangles[t].vertexIndices[k] = static_cast<uint16_t>(3 * t + k);
            }
        }
    }
}

Tri At(float x, int8_t bone)
{
    return {{MakePoint(x, 0, 0), MakePoint(x + 1, 0, 0), MakePoint(x, 1, 0)}, bone};
}

TEST_F(ModelInstance, GroupsFollowTheBoneOfTheirFirstCorner)
{
    MS3D m;
    // Group 1 has no triangles; group 2's first corner has no bone; group 3's
    // bone is not a joint; group 4 starts on joint 1 and goes on on joint 0.
    Build(&m, {-1, 0}, {{At(0, 0)}, {}, {At(1, -1), At(2, 0)}, {At(3, 2)}, {At(4, 1), At(5, 0)}});
    m.InitialSetup();
    ONEMODEL model;
    model.Load(&m);
    ASSERT_EQ(model.numGroups, 5);
    ASSERT_EQ(model.numJoints, 2);
    const int32_t expected[5] = {0, -1, -1, -1, 1};
    for (int g = 0; g < 5; g++) {
        EXPECT_EQ(model.groupBone[g], expected[g]) << g;
        EXPECT_EQ(glIsList(model.displayLists[g]), GL_TRUE) << g;  // compiled even if never drawn
    }
    for (int j = 0; j < 2; j++) EXPECT_EQ(model.dirty[j], 1);
    EXPECT_EQ(model.joints[1].parent, 0);
    EXPECT_FLOAT_EQ(model.joints[1].absolute.m[12], 2.0f);  // rest pose copied
}

TEST_F(ModelInstance, BoxSpansTheJointSpaceVertices)
{
    MS3D m;
    // Unbound triangles keep model space: x from -1 to 2, y from 0 to 1.
    Build(&m, {-1}, {{{{MakePoint(-1, 0, 0), MakePoint(2, 0, 0), MakePoint(0, 1, 3)}, -1}}});
    m.InitialSetup();
    ONEMODEL model;
    model.Load(&m);
    EXPECT_FLOAT_EQ(model.boxMin[0], -1.0f);
    EXPECT_FLOAT_EQ(model.boxMax[0], 2.0f);
    EXPECT_FLOAT_EQ(model.boxMin[1], 0.0f);
    EXPECT_FLOAT_EQ(model.boxMax[1], 1.0f);
    EXPECT_FLOAT_EQ(model.boxMin[2], 0.0f);
    EXPECT_FLOAT_EQ(model.boxMax[2], 3.0f);

    MS3D empty;
    Build(&empty, {}, {});
    ONEMODEL none;
    none.Load(&empty);
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(none.boxMax[axis], -9999.0f);
        EXPECT_EQ(none.boxMin[axis], 9999.0f);
    }
}

TEST_F(ModelInstance, ChangedFlagsReachOnlyTheMovedJointsAndTheirDescendants)
{
    MS3D m;
    // 0 body (root), 1 wheel on the body, 2 hub on the wheel, 3 another root.
    Build(&m, {-1, 0, 1, -1}, {});
    m.InitialSetup();
    ONEMODEL model;
    model.Load(&m);
    model.UpdateSkeleton();
    for (int j = 0; j < 4; j++) EXPECT_EQ(model.dirty[j], 0);
    EXPECT_FLOAT_EQ(model.joints[2].absolute.m[12], 3.0f);

    // Marking the wheel: its relative and the hub's absolute change, the
    // hub's relative and the body's matrices do not.
    const MATRIX hubRelative = model.joints[2].relative;
    const MATRIX bodyAbsolute = model.joints[0].absolute;
    model.joints[1].animMatrix = MatrixFromAngle(MakePoint(0, 0, 90));
    model.dirty[1] = 1;
    model.UpdateSkeleton();
    EXPECT_NEAR(model.joints[1].relative.m[0], 0.0f, 1e-6);
    EXPECT_NEAR(model.joints[2].absolute.m[12], 2.0f, 1e-5);  // the hub swung round the wheel
    EXPECT_NEAR(std::fabs(model.joints[2].absolute.m[13]), 1.0f, 1e-5);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(model.joints[2].relative.m[i], hubRelative.m[i]);
        EXPECT_EQ(model.joints[0].absolute.m[i], bodyAbsolute.m[i]);
    }

    // Nothing marked: a joint's own changes wait for its flag, while a root's
    // absolute is always its relative.
    model.joints[2].position = MakePoint(5, 0, 0);
    model.joints[3].relative.SetTranslation(MakePoint(0, 7, 0));
    model.UpdateSkeleton();
    EXPECT_NEAR(model.joints[2].absolute.m[12], 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(model.joints[3].absolute.m[13], 7.0f);

    // Marking the body carries its motion down to the hub.
    model.joints[0].animTranslation = MakePoint(0, 0, 4);
    model.dirty[0] = 1;
    model.UpdateSkeleton();
    EXPECT_NEAR(model.joints[2].absolute.m[14], 4.0f, 1e-5);
    EXPECT_NEAR(model.joints[2].absolute.m[12], 2.0f, 1e-5);  // its own position change still waits
    for (int j = 0; j < 4; j++) EXPECT_EQ(model.dirty[j], 0);
}

}  // namespace
