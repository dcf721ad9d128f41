// MS3D reading, scaling and drawing: models built by the project's own writer,
// read from real streams, drawn through a real OpenGL context in feedback mode.
#include "data/MilkshapeModel.h"

#include "AllocationProbe.h"
#include "support/GlTest.h"
#include "tools/packlib/Ms3dWriter.h"

#include "image/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sstream>
#include <string>

namespace {

// Two triangles over four vertices in two groups, one material, a root joint
// and a child with keys.
Ms3dModelOut SmallModel()
{
    Ms3dModelOut m;
    // Corners at -0.5 and 0.5 under identity matrices land at 64 and 192 in a 256-pixel view:
    // (-0.5 + 1) / 2 x 256 = 64. The drawing tests below count on these numbers.
    const float positions[4][3] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    for (int i = 0; i < 4; i++) {
        Ms3dVertexOut v;
        for (int k = 0; k < 3; k++) v.position[k] = positions[i][k];
        v.boneId = static_cast<int8_t>(i % 2);
        v.flags = static_cast<uint8_t>(i);
        m.vertices.push_back(v);
    }
    Ms3dTriangleOut a;
    a.vertexIndices[0] = 0;
    a.vertexIndices[1] = 1;
    a.vertexIndices[2] = 2;
    a.s[0] = 0.0f;
    a.s[1] = 1.0f;
    a.s[2] = 1.0f;
    a.t[0] = 0.0f;
    a.t[1] = 1.0f;
    a.t[2] = 0.25f;
    // Corner 1 alone gets a normal along +x; the other two keep the writer's default, which the
    // tests below read as +y.
    a.vertexNormals[1][0] = 1.0f;
    a.vertexNormals[1][1] = 0.0f;
    a.flags = 7;
    a.smoothingGroup = 3;
    Ms3dTriangleOut b;
    b.vertexIndices[0] = 0;
    b.vertexIndices[1] = 2;
    b.vertexIndices[2] = 3;
    // The link between triangle and group is stored on both sides: groupIndex here and
    // triangleIndices in the group. They have to be kept in step by hand.
    b.groupIndex = 1;
    m.triangles = {a, b};
    Ms3dGroupOut g0;
    g0.name = "body";
    g0.triangleIndices = {0};
    g0.materialIndex = 0;
    Ms3dGroupOut g1;
    g1.name = "wheel";
    g1.triangleIndices = {1};
    g1.materialIndex = -1;
    g1.flags = 2;
    m.groups = {g0, g1};
    Ms3dMaterialOut mat;
    mat.name = "paint";
    mat.texture = "paint.tga";
    mat.shininess = 12.0f;
    m.materials = {mat};
    // 50 frames at 25 a second last 2 seconds, which the reader has to give as a totalTime of 2000
    // milliseconds.
    m.animationFPS = 25.0f;
    m.totalFrames = 50;
    Ms3dJointOut root;
    root.name = "root";
    root.position[1] = 2.0f;
    Ms3dJointOut child;
    child.name = "child";
    child.parentName = "root";
    child.rotation[1] = 1.5f;
    child.position[0] = 1.0f;
    Ms3dKeyOut rot;
    rot.time = 0.5f;
    rot.value[2] = 0.75f;
    Ms3dKeyOut trans;
    trans.time = 1.0f;
    trans.value[0] = 3.0f;
    child.rotKeys = {rot};
    child.transKeys = {trans, trans};
    m.joints = {root, child};
    return m;
}

std::string Bytes(const Ms3dModelOut& model)
{
    const std::vector<uint8_t> bytes = WriteMs3d(model);
    return std::string(bytes.begin(), bytes.end());
}

void ExpectEmpty(const MS3D& m)
{
    EXPECT_EQ(m.numVertices, 0);
    EXPECT_EQ(m.numTriangles, 0);
    EXPECT_EQ(m.numGroups, 0);
    EXPECT_EQ(m.numMaterials, 0);
    EXPECT_EQ(m.numJoints, 0);
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.triangles, nullptr);
    EXPECT_EQ(m.groups, nullptr);
    EXPECT_EQ(m.materials, nullptr);
    EXPECT_EQ(m.joints, nullptr);
}

}  // namespace

TEST(Ms3dRead, VersionsThreeAndFourWithOrWithoutCommentReadAlike)
{
    struct Case {
        int32_t version;
        const char* comment;
    };
    const Case cases[] = {{3, ""}, {4, ""}, {4, "made by hand"}};
    // The plain model ends with its last joint, so its size is where the stream must stand after
    // each read, also when a comment makes the file longer.
    const size_t bareSize = Bytes(SmallModel()).size();
    for (const Case& c : cases) {
        Ms3dModelOut out = SmallModel();
        out.version = c.version;
        out.comment = c.comment;
        // The text after the model plays the part of the next lump of a car file: the reader is
        // handed a stream that goes on and must not run into it.
        std::istringstream stream(Bytes(out) + "next lump");
        MS3D m;
        ASSERT_TRUE(m.LoadFromFStream(&stream)) << c.version << c.comment;
        EXPECT_EQ(static_cast<size_t>(stream.tellg()), bareSize) << "reads nothing after the joints";

        ASSERT_EQ(m.numVertices, 4);
        EXPECT_EQ(m.vertices[2].position.x, 0.5f);
        EXPECT_EQ(m.vertices[2].position.y, 0.5f);
        EXPECT_EQ(m.vertices[1].boneId, 1);
        EXPECT_EQ(m.vertices[3].flags, 3);
        EXPECT_EQ(m.vertices[0].refCount, 2);
        ASSERT_EQ(m.numTriangles, 2);
        const MS3D_TRIANGLE& a = m.triangles[0];
        EXPECT_EQ(a.flags, 7);
        EXPECT_EQ(a.vertexIndices[2], 2);
        EXPECT_EQ(a.vertexNormals[1].x, 1.0f);
        EXPECT_EQ(a.vertexNormals[1].y, 0.0f);
        EXPECT_EQ(a.vertexNormals[2].y, 1.0f);
        EXPECT_EQ(a.s[1], 1.0f);
        EXPECT_EQ(a.t[2], 0.25f);
        EXPECT_EQ(a.smoothingGroup, 3);
        EXPECT_EQ(m.triangles[1].groupIndex, 1);
        ASSERT_EQ(m.numGroups, 2);
        EXPECT_STREQ(m.groups[1].name, "wheel");
        EXPECT_EQ(m.groups[1].flags, 2);
        EXPECT_EQ(m.groups[1].materialIndex, -1);
        ASSERT_EQ(m.groups[1].numTriangles, 1);
        EXPECT_EQ(m.groups[1].triangleIndices[0], 1);
        ASSERT_EQ(m.numMaterials, 1);
        EXPECT_STREQ(m.materials[0].name, "paint");
        EXPECT_STREQ(m.materials[0].texture, "paint.tga");
        EXPECT_EQ(m.materials[0].shininess, 12.0f);
        EXPECT_EQ(m.materials[0].diffuse[0], 0.8f);
        EXPECT_EQ(m.animationFPS, 25.0f);
        EXPECT_EQ(m.totalFrames, 50);
        EXPECT_FLOAT_EQ(m.totalTime, 2000.0f);
        ASSERT_EQ(m.numJoints, 2);
        const MS3D_JOINT& j = m.joints[1];
        EXPECT_STREQ(j.name, "child");
        EXPECT_STREQ(j.parentName, "root");
        EXPECT_STREQ(m.joints[0].parentName, "");
        EXPECT_EQ(j.rotation.y, 1.5f) << "radians as read";
        EXPECT_EQ(j.position.x, 1.0f);
        ASSERT_EQ(j.numRotKeys, 1);
        ASSERT_EQ(j.numTransKeys, 2);
        EXPECT_EQ(j.rotKeys[0].time, 0.5f) << "seconds as read";
        EXPECT_EQ(j.rotKeys[0].value.z, 0.75f);
        EXPECT_EQ(j.transKeys[1].value.x, 3.0f);
        EXPECT_EQ(m.skeleton, nullptr);
    }
}

TEST(Ms3dRead, RefusesWrongIdentifierOrVersion)
{
    const std::string good = Bytes(SmallModel());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string v2 = good;
    // The version follows the 10-byte identifier as a little-endian 32-bit number, so byte 10 is
    // its low byte and the neighbours of the accepted 3 and 4 can be set directly.
    v2[10] = 2;
    std::string v5 = good;
    v5[10] = 5;
    std::string ident = good;
    ident[9] = '1';
    const Case cases[] = {{"version 2", v2}, {"version 5", v5}, {"identifier", ident}, {"empty", ""}, {"short", "MS3D0"}};
    for (const Case& c : cases) {
        std::istringstream stream(c.bytes);
        MS3D m;
        EXPECT_FALSE(m.LoadFromFStream(&stream)) << c.what;
        ExpectEmpty(m);
    }
}

// Every cut short of the end of the joints fails and leaves the model empty.
TEST(Ms3dRead, ModelCutAnywhereFailsAndLeavesNothing)
{
    const std::string good = Bytes(SmallModel());
    // The loop stops before the full size, as the whole model is valid. Moving the cut by one byte
    // at a time puts the end inside records and also exactly between two of them, where the next
    // count is missing.
    for (size_t cut = 0; cut < good.size(); cut++) {
        std::istringstream stream(good.substr(0, cut));
        MS3D m;
        EXPECT_FALSE(m.LoadFromFStream(&stream)) << "cut at " << cut;
        ExpectEmpty(m);
    }
}

TEST(Ms3dRead, RefusesIndicesOutsideTheArraysAndCountsBeyondTheStream)
{
    struct Case {
        const char* what;
        void (*spoil)(Ms3dModelOut*);
    };
    // Both indices are the first invalid ones: four vertices allow 0 to 3 and two triangles allow
    // 0 and 1. An index let through here would point past its array in any later use.
    const Case cases[] = {
        {"triangle corner past the vertices", [](Ms3dModelOut* m) { m->triangles[1].vertexIndices[2] = 4; }},
        {"group entry past the triangles", [](Ms3dModelOut* m) { m->groups[0].triangleIndices = {0, 2}; }},
    };
    for (const Case& c : cases) {
        Ms3dModelOut out = SmallModel();
        c.spoil(&out);
        std::istringstream stream(Bytes(out));
        MS3D m;
        EXPECT_FALSE(m.LoadFromFStream(&stream)) << c.what;
        ExpectEmpty(m);
    }

    // Counts that claim far more records than follow: refused before any
    // array of that size is made.
    const std::string header = std::string("MS3D000000") + std::string("\x04\0\0\0", 4);
    // The strings with zero bytes are given an explicit length, since a plain literal would end at
    // the first zero. The second case reads as 0 vertices, 0 triangles and 1 group, then 33 bytes
    // for the group's flags and 32-character name, then the count 0xFFFF.
    const std::string huge[] = {
        header + "\xff\xff",                                                  // 65535 vertices
        header + std::string("\0\0\0\0\x01\0", 6) + std::string(33, 'g') + "\xff\xff",  // a group of 65535 triangles
    };
    for (const std::string& bytes : huge) {
        std::istringstream stream(bytes + std::string(64, '\0'));
        MS3D m;
        // The probe starts after the stream and the model exist, so it sees the allocations of the
        // read. An array of 65535 records would take at least 65535 bytes, well above the limit.
        const AllocationProbe probe;
        EXPECT_FALSE(m.LoadFromFStream(&stream));
        EXPECT_LT(probe.Largest(), 1024u);
        ExpectEmpty(m);
    }
}

TEST(Ms3dModel, ScaleMovesPositionsAndTranslationsOnly)
{
    std::istringstream stream(Bytes(SmallModel()));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    // Lengths are multiplied and the rest stays: 0.5 becomes 1, the root's height 2 becomes 4 and
    // the key's 3 becomes 6, while angles, key times and normals keep their values. Doubling is
    // exact in binary floating point, so EXPECT_EQ is enough.
    m.Scale(2.0f);
    EXPECT_EQ(m.vertices[2].position.x, 1.0f);
    EXPECT_EQ(m.vertices[0].position.y, -1.0f);
    EXPECT_EQ(m.joints[0].position.y, 4.0f);
    EXPECT_EQ(m.joints[1].position.x, 2.0f);
    EXPECT_EQ(m.joints[1].transKeys[0].value.x, 6.0f);
    EXPECT_EQ(m.joints[1].transKeys[0].time, 1.0f);
    EXPECT_EQ(m.joints[1].rotKeys[0].value.z, 0.75f);
    EXPECT_EQ(m.joints[1].rotation.y, 1.5f);
    EXPECT_EQ(m.triangles[0].vertexNormals[1].x, 1.0f);
}

class Ms3dDraw : public GlTest {};

TEST_F(Ms3dDraw, GroupIsOneBatchWithFlippedTAndItsOwnCorners)
{
    std::istringstream stream(Bytes(SmallModel()));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    const std::vector<FeedbackPrimitive> prims = CaptureFeedback([&] { m.DrawGroup(0); });
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 3u);
    // t is flipped on drawing as 1 - t: 0, 1 and 0.25 from the file come out as 1, 0 and 0.75,
    // while s passes through unchanged.
    const float expected[3][4] = {
        // window x, y (256 x 256 viewport, identity matrices), s, t
        {64.0f, 64.0f, 0.0f, 1.0f},
        {192.0f, 64.0f, 1.0f, 0.0f},
        {192.0f, 192.0f, 1.0f, 0.75f},
    };
    for (int k = 0; k < 3; k++) {
        const FeedbackVertex& v = prims[0].vertices[k];
        EXPECT_NEAR(v.x, expected[k][0], 0.01f) << k;
        EXPECT_NEAR(v.y, expected[k][1], 0.01f) << k;
        EXPECT_FLOAT_EQ(v.s, expected[k][2]) << k;
        EXPECT_FLOAT_EQ(v.t, expected[k][3]) << k;
    }
}

TEST_F(Ms3dDraw, NormalsArePerCorner)
{
    std::istringstream stream(Bytes(SmallModel()));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    // A white light from +y: corners whose normal is +y are lit, the one along +x is not.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A fourth component of 0 makes this a direction, not a place, so the light falls alike on all
    // corners and the normal alone decides.
    const GLfloat direction[] = {0.0f, 1.0f, 0.0f, 0.0f};
    // GL's default scene ambient is 0.2; black removes it, so the corner with the +x normal, at a
    // right angle to the light, can fall below 0.01.
    const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    const std::vector<FeedbackPrimitive> prims = CaptureFeedback([&] { m.DrawGroup(0); });
    // Switched off before the assertions, because a failing ASSERT leaves the test at once and
    // would skip the cleanup.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 3u);
    EXPECT_GT(prims[0].vertices[0].r, 0.5f);
    EXPECT_LT(prims[0].vertices[1].r, 0.01f);
    EXPECT_GT(prims[0].vertices[2].r, 0.5f);
}

TEST_F(Ms3dDraw, IndicesOutsideTheGroupsDrawNothing)
{
    std::istringstream stream(Bytes(SmallModel()));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    // With groups 0 and 1 valid, -1 and 2 are the nearest values outside on either end.
    for (const int group : {-1, 2, 1000}) {
        EXPECT_TRUE(CaptureFeedback([&] { m.DrawGroup(group); }).empty()) << group;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    MS3D empty;
    EXPECT_TRUE(CaptureFeedback([&] { empty.Render(); }).empty());
}

TEST_F(Ms3dDraw, RenderDrawsEveryGroupInOrder)
{
    std::istringstream stream(Bytes(SmallModel()));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    // The cast picks the overload taking a texture array; a null array must draw the same geometry
    // as the plain Render.
    for (const bool withNull : {false, true}) {
        const std::vector<FeedbackPrimitive> prims =
            CaptureFeedback([&] { withNull ? m.Render(static_cast<Texture*>(nullptr)) : m.Render(); });
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_NEAR(prims[0].vertices[1].x, 192.0f, 0.01f) << "group 0 first";
        // The third corner of triangle 0 2 3 is vertex 3 at x = -0.5, so 64; group 0 would have
        // 192 here, which settles the order.
        EXPECT_NEAR(prims[1].vertices[2].x, 64.0f, 0.01f);
    }
}

namespace {

// Three side-by-side quads (left, middle, right thirds of the view), one
// group each, with the given material indices.
Ms3dModelOut ThreeStrips(const int8_t materials[3])
{
    Ms3dModelOut m;
    for (int strip = 0; strip < 3; strip++) {
        const float x0 = -1.0f + strip * (2.0f / 3.0f);
        const float x1 = x0 + 2.0f / 3.0f;
        const float corners[4][2] = {{x0, -1.0f}, {x1, -1.0f}, {x1, 1.0f}, {x0, 1.0f}};
        // Taken before the four corners are added, so it is 0, 4 and 8 for the three strips.
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        for (const auto& c : corners) {
            Ms3dVertexOut v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            m.vertices.push_back(v);
        }
        Ms3dGroupOut g;
        g.materialIndex = materials[strip];
        Ms3dTriangleOut a;
        a.vertexIndices[0] = base;
        a.vertexIndices[1] = static_cast<uint16_t>(base + 1);
        a.vertexIndices[2] = static_cast<uint16_t>(base + 2);
        Ms3dTriangleOut b;
        b.vertexIndices[0] = base;
        b.vertexIndices[1] = static_cast<uint16_t>(base + 2);
        b.vertexIndices[2] = static_cast<uint16_t>(base + 3);
        // Has to run before the two push_backs below: the size is then the index the first new
        // triangle will get, giving 0 1, 2 3 and 4 5.
        g.triangleIndices = {static_cast<uint16_t>(m.triangles.size()), static_cast<uint16_t>(m.triangles.size() + 1)};
        m.triangles.push_back(a);
        m.triangles.push_back(b);
        m.groups.push_back(g);
    }
    return m;
}

}  // namespace

// A 1 x 1 texture of one colour, uploaded.
void SolidTexture(Texture* t, uint8_t r, uint8_t g, uint8_t b)
{
    // One pixel at 24 bits is 3 bytes; size, depth and format below have to agree with it. With a
    // single texel the strips need no texture coordinates.
    t->imageData = static_cast<unsigned char*>(std::malloc(3));
    t->imageData[0] = r;
    t->imageData[1] = g;
    t->imageData[2] = b;
    t->width = 1;
    t->height = 1;
    t->bpp = 24;
    t->type = GL_RGB;
    // ASSERT needs a void function and leaves this helper, not the calling test, when it fails.
    ASSERT_TRUE(BuildTexture(t, 0));
}

// Red in the pixel at the middle of each third of the 256 x 256 view.
std::vector<int> StripReds()
{
    std::vector<int> reds;
    for (const int x : {42, 128, 213}) {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Green tells the two outcomes apart: a white strip without texture reads 255, a red one
        // 0.
        reds.push_back(rgba[1] < 50 ? 1 : 0);  // textured red: no green left
    }
    return reds;
}

TEST_F(Ms3dDraw, TexturedRenderBindsNoTextureForMaterialsOutsideTheArray)
{
    const int8_t materials[3] = {0, 1, -1};  // in range, past a one-texture array, none
    std::istringstream stream(Bytes(ThreeStrips(materials)));
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    Texture textures[2];
    SolidTexture(&textures[0], 255, 0, 0);
    SolidTexture(&textures[1], 255, 0, 0);

    struct Case {
        const char* what;
        std::function<void()> render;
        std::vector<int> reds;
    };
    // With a length of 1, material 1 lies outside and its strip is drawn with no texture; without
    // a length it is used as it stands and -1 alone is caught. So a caller that gives no length
    // must have an array long enough for the model's materials. With no array Render leaves the
    // binding alone, and the texture bound before the call colours all three strips.
    const Case cases[] = {
        {"length known, one texture", [&] { m.Render(textures, 1); }, {1, 0, 0}},
        {"length known, two textures", [&] { m.Render(textures, 2); }, {1, 1, 0}},
        {"length unknown", [&] { m.Render(textures); }, {1, 1, 0}},
        {"no array", [&] { m.Render(static_cast<Texture*>(nullptr), 2); }, {1, 1, 1}},
    };
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const Case& c : cases) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, textures[0].texID);  // left bound from before: only a bind of 0 clears it
        c.render();
        glFinish();
        EXPECT_EQ(StripReds(), c.reds) << c.what;
    }
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
