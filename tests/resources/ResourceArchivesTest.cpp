// The generated resource archives as the scene reads them: every picture of
// "quillmoor.works" loads at the size the overlay draws it, with the alpha
// it is blended by; the sky of "b1.qui" loads with a texture per material,
// is a closed inward-facing sphere that, scaled by 500, surrounds every place
// the camera reaches and stays inside the far plane, and covers the whole
// view in every direction when drawn with back faces culled.
#include "data/MilkshapeModel.h"
#include "data/ResFile.h"
#include "data/ResourceTextures.h"
#include "image/TGALoader.h"
#include "image/Texture.h"
#include "support/GlTest.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string SharePath(const char* name)
{
    const char* share = std::getenv("TARVO_SHARE_DIR");
    return std::string(share != nullptr ? share : "stage/share/tarvo") + "/" + name;
}

// Decodes TGA lump i of an open archive, keeping the pixels (no upload).
bool DecodeLump(RESFILE* archive, int i, Texture* texture)
{
    return archive->lumps[i].type == 1 && archive->SeekLump(i) && LoadTGA2(texture, &archive->stream);
}

float Alpha(const Texture& t, uint32_t x, uint32_t y)
{
    return t.imageData[(static_cast<size_t>(y) * t.width + x) * 4 + 3] / 255.0f;
}

class ResourceArchiveTest : public GlTest {};

// Loaded as the scene loads it: one uploaded texture per lump, at least the
// ten the scene and the world refer to by number.
TEST_F(ResourceArchiveTest, EveryLumpIsATextureAtTheSizeTheSceneDrawsIt)
{
    Texture* loaded = nullptr;
    int count = 0;
    const bool ok = LoadTexturesFromDataFile(SharePath("quillmoor.works").c_str(), &loaded, &count);
    const std::unique_ptr<Texture[]> textures(loaded);
    ASSERT_TRUE(ok);
    ASSERT_GE(count, 10);

    struct Expected {
        int lump;
        uint32_t width;  // at least
        uint32_t ratio;  // width : height; 0: any
        const char* role;
    };
    const Expected expected[] = {
        {1, 256, 8, "banner strip, drawn at 256 x 32"},
        {4, 1024, 16, "message strip, drawn at 512 x 32 and 1024 x 64"},
        {5, 1024, 16, "message strip"},
        {6, 1024, 16, "message strip"},
        {7, 1024, 16, "message strip"},
        {8, 16, 0, "car shadow"},
    };
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("lump " + std::to_string(i));
        const Texture& texture = textures[static_cast<size_t>(i)];
        EXPECT_NE(texture.texID, 0u);
        EXPECT_EQ(texture.imageData, nullptr) << "pixels are freed once uploaded";
        for (const Expected& e : expected) {
            if (e.lump != i) continue;
            SCOPED_TRACE(e.role);
            EXPECT_GE(texture.width, e.width);
            if (e.ratio != 0) {
                EXPECT_EQ(texture.width, texture.height * e.ratio);
            }
        }
    }
}

// Every picture is blended over the scene by its own alpha.
TEST_F(ResourceArchiveTest, EveryPictureCarriesItsOwnAlpha)
{
    RESFILE archive;
    ASSERT_TRUE(archive.Open(SharePath("quillmoor.works").c_str()));
    for (int i = 0; i < static_cast<int>(archive.header.lumpCount); ++i) {
        SCOPED_TRACE("lump " + std::to_string(i));
        Texture texture;
        ASSERT_TRUE(DecodeLump(&archive, i, &texture));
        EXPECT_EQ(texture.bpp, 32u);
    }
}

TEST_F(ResourceArchiveTest, StripsAreClearAroundAPanelWithOpaqueText)
{
    RESFILE archive;
    ASSERT_TRUE(archive.Open(SharePath("quillmoor.works").c_str()));
    for (const int lump : {1, 4, 5, 6, 7}) {
        SCOPED_TRACE("lump " + std::to_string(lump));
        Texture strip;
        ASSERT_TRUE(DecodeLump(&archive, lump, &strip));
        ASSERT_EQ(strip.bpp, 32u);
        size_t solid = 0;
        for (uint32_t y = 0; y < strip.height; ++y) {
            for (uint32_t x = 0; x < strip.width; ++x) solid += Alpha(strip, x, y) > 0.95f;
        }
        const size_t all = static_cast<size_t>(strip.width) * strip.height;
        EXPECT_GT(solid, all / 50) << "text drawn opaque";
        EXPECT_LT(solid, all / 2) << "the panel behind the text lets the scene through";
        // The corners lie outside the rounded panel: the scene shows there.
        EXPECT_LT(Alpha(strip, 0, 0), 0.05f);
        EXPECT_LT(Alpha(strip, strip.width - 1, strip.height - 1), 0.05f);
    }
}

TEST_F(ResourceArchiveTest, ShadowIsDarkInTheMiddleAndClearAtTheBorder)
{
    RESFILE archive;
    ASSERT_TRUE(archive.Open(SharePath("quillmoor.works").c_str()));
    Texture shadow;
    ASSERT_TRUE(DecodeLump(&archive, 8, &shadow));
    ASSERT_EQ(shadow.bpp, 32u);
    const uint32_t w = shadow.width;
    const uint32_t h = shadow.height;
    EXPECT_GT(Alpha(shadow, w / 2, h / 2), 0.5f);
    // Drawn with repeat wrap and linear filtering: a clear border keeps the
    // opposite edge's darkness from bleeding in.
    for (uint32_t i = 0; i < w; ++i) {
        EXPECT_EQ(Alpha(shadow, i, 0), 0.0f);
        EXPECT_EQ(Alpha(shadow, i, h - 1), 0.0f);
    }
    for (uint32_t i = 0; i < h; ++i) {
        EXPECT_EQ(Alpha(shadow, 0, i), 0.0f);
        EXPECT_EQ(Alpha(shadow, w - 1, i), 0.0f);
    }
    // Softly rounded: the corner region is lighter than the middle of an edge.
    EXPECT_LT(Alpha(shadow, w / 8, h / 8), Alpha(shadow, w / 2, h / 8));
}

// The sky as the world builds it: LoadModel, then scaled by 500.
bool LoadSky(MS3D* model, std::unique_ptr<Texture[]>* textures, int* count)
{
    Texture* loaded = nullptr;
    const bool ok = LoadModel(SharePath("b1.qui").c_str(), model, &loaded, count);
    textures->reset(loaded);
    if (!ok) return false;
    model->Scale(500.0f);
    return true;
}

class SkyTest : public GlTest {};

TEST_F(SkyTest, EveryGroupHasATextureOfItsOwn)
{
    MS3D model;
    std::unique_ptr<Texture[]> textures;
    int count = 0;
    ASSERT_TRUE(LoadSky(&model, &textures, &count));
    ASSERT_GT(model.numGroups, 0);
    for (int g = 0; g < model.numGroups; ++g) {
        const int m = model.groups[g].materialIndex;
        ASSERT_GE(m, 0);
        ASSERT_LT(m, model.numMaterials);
        ASSERT_LT(m, count);
        EXPECT_NE(textures[static_cast<size_t>(m)].texID, 0u);
        EXPECT_GT(model.groups[g].numTriangles, 0);
    }
}

// A closed surface (every edge shared by two triangles running along it in
// opposite directions) whose every face looks at the centre from beyond the
// camera's reach, with every corner inside the far plane from any eye.
TEST_F(SkyTest, SurfaceIsClosedAndFacesTheCentre)
{
    MS3D model;
    std::unique_ptr<Texture[]> textures;
    int count = 0;
    ASSERT_TRUE(LoadSky(&model, &textures, &count));

    // The camera's reach: 40 units up, orbits and tumbles at 40 about the
    // centre, car shots beside cars on or near the tiled ground of a wide
    // screen; generous, so that a 32:9 screen is still inside.
    constexpr float kEyeReach = 450.0f;
    constexpr float kFarPlane = 3000.0f;
    std::map<std::pair<int, int>, int> directedEdges;
    for (int i = 0; i < model.numTriangles; ++i) {
        const MS3D_TRIANGLE& tri = model.triangles[i];
        VECTOR3D p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = model.vertices[tri.vertexIndices[k]].position;
            const float radius = std::sqrt(p[k].x * p[k].x + p[k].y * p[k].y + p[k].z * p[k].z);
            ASSERT_LT(radius + kEyeReach, kFarPlane) << "a sky corner beyond the far plane from some eye";
            directedEdges[{tri.vertexIndices[k], tri.vertexIndices[(k + 1) % 3]}]++;
        }
        const float u[3] = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
        const float v[3] = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        ASSERT_GT(length, 0.0f) << "triangle " << i << " is degenerate";
        for (float& c : n) c /= length;
        // Distance of the triangle's plane from the centre, positive when its
        // front face looks at the centre.
        const float facing = -(n[0] * p[0].x + n[1] * p[0].y + n[2] * p[0].z);
        ASSERT_GT(facing, kEyeReach) << "triangle " << i << " faces outward or comes within the camera's reach";
    }
    for (const auto& [edge, uses] : directedEdges) {
        EXPECT_EQ(uses, 1) << "edge " << edge.first << "-" << edge.second << " runs the same way twice";
        EXPECT_TRUE(directedEdges.count({edge.second, edge.first}) == 1)
            << "edge " << edge.first << "-" << edge.second << " is open";
    }
}

// Draws the sky's display list from eye towards look with the scene's
// projection into the 256 x 256 context and returns the RGB pixels.
std::vector<unsigned char> DrawSky(GLuint list, const float eye[3], const float look[3], const float up[3])
{
    glViewport(0, 0, 256, 256);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.25, 3000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], look[0], look[1], look[2], up[0], up[1], up[2]);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glCallList(list);
    std::vector<unsigned char> pixels(256 * 256 * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The sky compiled as the world compiles it: lighting off, textures bound
// per material; drawn with back faces culled and depth testing on.
class SkyDrawTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(LoadSky(&model, &textures, &count));
        list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        glDisable(GL_LIGHTING);
        model.Render(textures.get(), count);
        glEndList();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    void TearDown() override
    {
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glDeleteLists(list, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    MS3D model;
    std::unique_ptr<Texture[]> textures;
    int count = 0;
    GLuint list = 0;
};

// From eyes high and low, looking up, down, along and just below the
// horizon, the sky fills every pixel.
TEST_F(SkyDrawTest, FillsTheViewInEveryDirection)
{
    struct Shot {
        float eye[3];
        float look[3];
        float up[3];
    };
    const Shot shots[] = {
        {{0, 40, 0}, {0, 0, 0}, {0, 0, -1}},          // the overview, straight down
        {{0, 40, 0}, {0, 80, 0}, {0, 0, -1}},         // straight up
        {{0, 2, 0}, {100, 2, 0}, {0, 1, 0}},          // along the horizon
        {{0, 2, 0}, {0, 2, -100}, {0, 1, 0}},
        {{-30, 0.1f, 25}, {-60, -5, 40}, {0, 1, 0}},  // low beside a car, just below the horizon
        {{400, 40, -300}, {0, 0, 0}, {0, 1, 0}},      // the farthest eye allowed above
        {{400, 40, -300}, {800, 0, -600}, {0, 1, 0}},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(testing::Message() << "eye " << s.eye[0] << "," << s.eye[1] << "," << s.eye[2] << " looking at "
                                        << s.look[0] << "," << s.look[1] << "," << s.look[2]);
        const std::vector<unsigned char> pixels = DrawSky(list, s.eye, s.look, s.up);
        int uncovered = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            uncovered += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255;
        }
        EXPECT_EQ(uncovered, 0);
    }
}

// Where the parts meet (20 degrees below the horizon, seen in a view from 2.5
// to 47.5 degrees down, under the hills) and at the poles, the picture runs
// on smoothly: no edge of a texture shows its opposite edge.
TEST_F(SkyDrawTest, PartsMeetWithoutASeam)
{
    const float eye[3] = {0, 0, 0};
    const float up[3] = {0, 1, 0};
    const float tan25 = 0.46631f;
    const float looks[][3] = {{100, -100 * tan25, 0}, {0, -100 * tan25, 100}, {-100, -100 * tan25, -20},
                              {0.01f, -100, 0}, {0.01f, 100, 0}};
    for (const auto& look : looks) {
        SCOPED_TRACE(testing::Message() << "looking at " << look[0] << "," << look[1] << "," << look[2]);
        const std::vector<unsigned char> pixels = DrawSky(list, eye, look, up);
        int largest = 0;
        for (int y = 1; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int here = pixels[(static_cast<size_t>(y) * 256 + x) * 3 + c];
                    const int below = pixels[(static_cast<size_t>(y - 1) * 256 + x) * 3 + c];
                    largest = std::max(largest, std::abs(here - below));
                }
            }
        }
        EXPECT_LT(largest, 12) << "a step of " << largest << " between neighbouring pixels";
    }
}

}  // namespace
