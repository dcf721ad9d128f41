// Skeleton set-up of models built in memory: rest matrices, parents found by
// name, units, vertices and normals moved into joint space, and the bone ids
// that must be left alone.
#include "data/MilkshapeModel.h"
#include "maths/Misc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A joint as a test states it. The parent is given by name, as in the file, and an empty name
// makes a root; the position is relative to the parent.
struct JointIn {
    std::string name;
    std::string parent;
    VECTOR3D rotation;  // radians
    VECTOR3D position;
};

// The bone id is signed: -1 means bound to no joint, and values at or above the joint count are
// allowed here so that tests can try them.
struct VertexIn {
    VECTOR3D position;
    int8_t boneId;
};

// Fills m with the joints and vertices, plus one triangle over the first
// three vertices whose corner normals all point up.
void Build(MS3D* m, const std::vector<JointIn>& joints, const std::vector<VertexIn>& vertices)
{
    // Only fills in the raw file data; nothing is derived until the test calls InitialSetup, so a
    // test may still add to the model in between, as the key time test does.
    m->numJoints = static_cast<uint16_t>(joints.size());
    m->joints = new MS3D_JOINT[joints.size()];
    for (size_t j = 0; j < joints.size(); j++) {
        // Keep names in the tests shorter than 31 characters: strncpy then pads with zeros and so
        // ends the string itself, which it does not do for a longer one.
        std::strncpy(m->joints[j].name, joints[j].name.c_str(), 31);
        std::strncpy(m->joints[j].parentName, joints[j].parent.c_str(), 31);
        m->joints[j].rotation = joints[j].rotation;
        m->joints[j].position = joints[j].position;
    }
    m->numVertices = static_cast<uint16_t>(vertices.size());
    m->vertices = new MS3D_VERTEX[vertices.size()];
    for (size_t v = 0; v < vertices.size(); v++) {
        m->vertices[v].position = vertices[v].position;
        m->vertices[v].boneId = vertices[v].boneId;
    }
    // With fewer than three vertices no triangle is made, so tests that only look at joints can
    // pass an empty list.
    if (vertices.size() >= 3) {
        m->numTriangles = 1;
        m->triangles = new MS3D_TRIANGLE[1];
        for (int k = 0; k < 3; k++) {
            m->triangles[0].vertexIndices[k] = static_cast<uint16_t>(k);
            m->triangles[0].vertexNormals[k] = MakePoint(0.0f, 1.0f, 0.0f);
        }
    }
}

void ExpectNear(VECTOR3D got, VECTOR3D want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

// Elements 12 to 14 hold the translation, the column-major layout that OpenGL uses.
VECTOR3D Translation(const MATRIX& m) { return MakePoint(m.m[12], m.m[13], m.m[14]); }

TEST(Skeleton, RootAtAPointMovesItsVerticesToTheOrigin)
{
    MS3D m;
    Build(&m, {{"root", "", {}, MakePoint(1, 2, 3)}},
          {{MakePoint(1, 2, 3), 0}, {MakePoint(2, 2, 3), 0}, {MakePoint(1, 2, 4), 0}});
    m.InitialSetup();
    ASSERT_NE(m.skeleton, nullptr);
    // With no rotation and no parent, the rest matrix is nothing but the joint's translation.
    const MATRIX expected = [] {
        MATRIX t;
        t.SetTranslation(MakePoint(1, 2, 3));
        return t;
    }();
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m.skeleton[0].absolute.m[i], expected.m[i], 1e-6);
    EXPECT_EQ(m.skeleton[0].parent, -1);
    // The vertices were rewritten in place by the inverse of the rest matrix, here a subtraction
    // of (1, 2, 3): the second one goes from (2, 2, 3) to (1, 0, 0).
    ExpectNear(m.vertices[0].position, MakePoint(0, 0, 0), "vertex 0");
    ExpectNear(m.vertices[1].position, MakePoint(1, 0, 0), "vertex 1");
    ExpectNear(m.vertices[2].position, MakePoint(0, 0, 1), "vertex 2");
}

TEST(Skeleton, RotationsBecomeDegreesAndTurnPointsAndNormals)
{
    MS3D m;
    Build(&m, {{"root", "", MakePoint(static_cast<float>(kPi / 2), 0, 0), MakePoint(0, 0, 0)}},
          {{MakePoint(0, 0, 1), 0}, {MakePoint(0, 1, 0), 0}, {MakePoint(1, 0, 0), 0}});
    m.InitialSetup();
    // The conversion from pi/2 to 90 is done on the file's joint itself as well as on the working
    // copy, so after the set-up neither holds radians.
    ExpectNear(m.joints[0].rotation, MakePoint(90, 0, 0), "file joint");
    ExpectNear(m.skeleton[0].rotation, MakePoint(90, 0, 0), "working joint");
    // Drawing through the rest matrix must give the file's points back.
    for (int v = 0; v < 3; v++) {
        // The joint sits at the origin, so its rest matrix has no translation and turning the
        // point is enough to bring it back.
        const VECTOR3D back = MatrixRotatePoint(m.skeleton[0].absolute, m.vertices[v].position);
        const VECTOR3D original[3] = {MakePoint(0, 0, 1), MakePoint(0, 1, 0), MakePoint(1, 0, 0)};
        ExpectNear(back, original[v], "round trip");
    }
    const VECTOR3D normal = MatrixRotatePoint(m.skeleton[0].absolute, m.triangles[0].vertexNormals[0]);
    ExpectNear(normal, MakePoint(0, 1, 0), "normal round trip");
    // The round trip alone would also pass if neither the matrix nor the normal had turned. A
    // quarter turn about x takes the y axis onto the z axis, so z must be close to 1 or -1; the
    // sign is left open.
    EXPECT_GT(std::fabs(m.triangles[0].vertexNormals[0].z), 0.99f);  // it was turned
}

TEST(Skeleton, ParentsAreFoundByName)
{
    struct Case {
        const char* what;
        std::vector<JointIn> joints;
        int childParent;      // parent index of joint 1
        VECTOR3D childPlace;  // translation of joint 1's absolute
    };
    // Joints are placed in file order, each on its parent's absolute as it stands at that moment.
    // In the first case the wheel lands at (1, 0, 0) + (0, 2, 0) = (1, 2, 0). In the third the
    // parent index is right, but the axle's 5 along z is missing because the axle comes later. In
    // the last, choosing the later body would change both the index and the place.
    const Case cases[] = {
        {"parent first", {{"body", "", {}, MakePoint(1, 0, 0)}, {"wheel", "body", {}, MakePoint(0, 2, 0)}}, 0,
         MakePoint(1, 2, 0)},
        {"unknown parent is a root",
         {{"body", "", {}, MakePoint(1, 0, 0)}, {"wheel", "nobody", {}, MakePoint(0, 2, 0)}}, -1,
         MakePoint(0, 2, 0)},
        // The parent's absolute is still the identity when the child is placed.
        {"child before parent", {{"body", "", {}, MakePoint(1, 0, 0)}, {"wheel", "axle", {}, MakePoint(0, 2, 0)},
                                 {"axle", "", {}, MakePoint(0, 0, 5)}},
         2, MakePoint(0, 2, 0)},
        {"first of two equal names",
         {{"body", "", {}, MakePoint(1, 0, 0)}, {"wheel", "body", {}, MakePoint(0, 2, 0)},
          {"body", "", {}, MakePoint(0, 0, 7)}},
         0, MakePoint(1, 2, 0)},
    };
    for (const Case& test : cases) {
        MS3D m;
        Build(&m, test.joints, {});
        m.InitialSetup();
        EXPECT_EQ(m.skeleton[1].parent, test.childParent) << test.what;
        ExpectNear(Translation(m.skeleton[1].absolute), test.childPlace, test.what);
    }
}

TEST(Skeleton, UnboundAndOutOfRangeVerticesStayInModelSpace)
{
    MS3D m;
    // The joint is both turned and moved, so any use of its matrix would show in the points. There
    // is one joint, so 0 is the only valid id and 1 is the first beyond the range; using 1 or 100
    // as an index would read past the end of the skeleton.
    Build(&m, {{"root", "", MakePoint(0, 1, 0), MakePoint(4, 5, 6)}},
          {{MakePoint(1, 1, 1), -1}, {MakePoint(2, 2, 2), 1}, {MakePoint(3, 3, 3), 100}});
    m.InitialSetup();
    ExpectNear(m.vertices[0].position, MakePoint(1, 1, 1), "bone -1");
    ExpectNear(m.vertices[1].position, MakePoint(2, 2, 2), "bone == joint count");
    ExpectNear(m.vertices[2].position, MakePoint(3, 3, 3), "bone beyond");
    // A corner's normal follows the bone of its vertex, so these must be left alone by the same
    // test of the id.
    for (int k = 0; k < 3; k++) ExpectNear(m.triangles[0].vertexNormals[k], MakePoint(0, 1, 0), "normal");
}

TEST(Skeleton, KeyTimesBecomeMillisecondsInTheCopies)
{
    MS3D m;
    Build(&m, {{"root", "", {}, {}}}, {});
    // The keys are added after Build and before InitialSetup, which is what makes the copies.
    m.joints[0].numRotKeys = 2;
    m.joints[0].rotKeys = new MS3D_KEYFRAME[2];
    m.joints[0].rotKeys[0].time = 0.5f;
    m.joints[0].rotKeys[0].value = MakePoint(0.1f, 0.2f, 0.3f);
    m.joints[0].rotKeys[1].time = 1.25f;
    m.joints[0].numTransKeys = 1;
    m.joints[0].transKeys = new MS3D_KEYFRAME[1];
    m.joints[0].transKeys[0].time = 2.0f;
    m.joints[0].transKeys[0].value = MakePoint(4, 5, 6);
    m.InitialSetup();

    const SKELETON_JOINT& joint = m.skeleton[0];
    ASSERT_EQ(joint.numRotKeys, 2);
    ASSERT_EQ(joint.numTransKeys, 1);
    // The copies must be separate arrays: sharing one would scale the file's own times too, which
    // the last check of this test rules out.
    EXPECT_NE(joint.rotKeys, m.joints[0].rotKeys);
    EXPECT_FLOAT_EQ(joint.rotKeys[0].time, 500.0f);
    EXPECT_FLOAT_EQ(joint.rotKeys[1].time, 1250.0f);
    // Only the times are scaled. The values are copied as they are, even though the joint's own
    // rotation is turned into degrees.
    ExpectNear(joint.rotKeys[0].value, MakePoint(0.1f, 0.2f, 0.3f), "rotation key value");
    EXPECT_FLOAT_EQ(joint.transKeys[0].time, 2000.0f);
    ExpectNear(joint.transKeys[0].value, MakePoint(4, 5, 6), "translation key value");
    EXPECT_FLOAT_EQ(m.joints[0].rotKeys[0].time, 0.5f);  // the file's keys stay in seconds
}

TEST(Skeleton, ModelWithoutJointsIsLeftAlone)
{
    MS3D m;
    // Bone 0 is out of range when there are no joints, so these vertices count as unbound just
    // like the one with -1.
    Build(&m, {}, {{MakePoint(1, 2, 3), 0}, {MakePoint(4, 5, 6), -1}, {MakePoint(7, 8, 9), 0}});
    m.InitialSetup();
    // Code that uses the skeleton has to allow for a null pointer in a model without joints.
    EXPECT_EQ(m.skeleton, nullptr);
    ExpectNear(m.vertices[0].position, MakePoint(1, 2, 3), "vertex");
}

}  // namespace
