// The scene driver: folder rules of Setup, the time step, the ground quad and
// the tiling's fading border as OpenGL emitted them, and the teardown.
#include "scene/SSMain.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "image/Texture.h"
#include "maths/Misc.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// These tests drive SSMAIN on the live OpenGL context that GlTest makes current, with resource
// folders written under a temporary directory. Each test builds its own scene. Except in the plain
// timing test, Setup comes first and receives the address of the fixture's settings, which some
// tests go on changing afterwards to steer the drawing. Update precedes Draw where whole frames
// are run, while the ground tests call DrawGround directly. Results are read back from the scene's
// fields, from OpenGL state and from captured feedback vertices.
class SceneTest : public GlTest {
protected:
    TempDir dir;
    SETTINGS settings;
};

// Window coordinates of a world point under an orthographic top view of
// x in [-80, 80] and z in [-50, 50] on the 256 x 256 test surface.
void TopView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-80.0, 80.0, -50.0, 50.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The rotation sends world (x, y, z) to eye (x, -z, y), so ground at y = 0 lands at eye depth
    // 0, well inside the -10 to 10 range of the projection.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // world +z points down the window
}
// Undoes the TopView projection for a 256 pixel viewport: window x 144 gives 144 / 256 * 160 - 80
// = 10. The constants must follow those in TopView.
float WorldX(const FeedbackVertex& v) { return v.x / 256.0f * 160.0f - 80.0f; }
float WorldZ(const FeedbackVertex& v) { return 50.0f - v.y / 256.0f * 100.0f; }  // +z is down the window

}  // namespace

TEST_F(SceneTest, UpdateAddsFrameTimes)
{
    SSMAIN scene;
    for (int i = 0; i < 3; ++i) scene.Update(0.02);
    // The total is compared with a tolerance because 0.02 has no exact binary form and the sum
    // gathers rounding, while frameTime just holds the last step.
    EXPECT_NEAR(scene.elapsed, 0.06, 1e-12);
    EXPECT_DOUBLE_EQ(scene.frameTime, 0.02);
}

TEST_F(SceneTest, SetupAppendsSlashesAndOpensTheArchiveInTheResourceFolder)
{
    const std::string folder = WriteResourceFolder(dir, "Resources");
    // Between them the cases cover a path with its slash, one without, and an empty dataPath2,
    // which turns into a lone slash. An existing slash must not be doubled.
    const struct {
        const char* resourceSuffix;
        const char* dataPath2;
        const char* expected2;
    } cases[] = {{"", "", "/"}, {"/", "/cars", "/cars/"}, {"", "/cars/", "/cars/"}};
    for (const auto& c : cases) {
        SSMAIN scene;
        // The settings outlive the loop pass and Setup writes its slash into this same buffer, so
        // the input has to be restored for each case.
        std::strcpy(settings.dataPath2, c.dataPath2);
        const std::string given = folder + c.resourceSuffix;
        ASSERT_TRUE(scene.Setup(false, 320, 200, &settings, given.c_str())) << given;
        EXPECT_EQ(std::string(settings.dataPath), folder + "/");
        EXPECT_STREQ(settings.dataPath2, c.expected2);
        EXPECT_EQ(scene.textureCount, 10);
        EXPECT_EQ(scene.width, 320);
        EXPECT_FLOAT_EQ(scene.farPlane, 3000.0f);
        EXPECT_NE(scene.world, nullptr);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        scene.Cleanup();
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
}

TEST_F(SceneTest, SetupWithoutTheArchiveFailsBeforeSizeAndLights)
{
    SSMAIN scene;
    // The context is shared by the whole test process, so lighting may still be on from an earlier
    // test. Switching it off makes the later check say something about this Setup.
    glDisable(GL_LIGHTING);
    const std::string missing = dir.File("nothing-here");
    EXPECT_FALSE(scene.Setup(false, 320, 200, &settings, missing.c_str()));
    EXPECT_EQ(scene.width, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    scene.Update(0.03);
    scene.Draw();  // keeps running, showing nothing
    EXPECT_FALSE(scene.worldReady);
}

TEST_F(SceneTest, SingleGroundQuadSpansTheBoundsWithItsTextureCorners)
{
    SSMAIN scene;
    const std::string folder = WriteResourceFolder(dir, "res");
    ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));
    settings.TILEBG = false;
    scene.world->bounds = MakePoint(10.0f, 0.0f, 6.0f);
    TopView();
    glDisable(GL_LIGHTING);
    const auto prims = CaptureFeedback([&] { scene.DrawGround(CurrentView()); });
    ASSERT_FALSE(prims.empty());
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const auto& p : prims)
        for (const auto& v : p.vertices) {
            minX = std::fmin(minX, WorldX(v)), maxX = std::fmax(maxX, WorldX(v));
            minZ = std::fmin(minZ, WorldZ(v)), maxZ = std::fmax(maxZ, WorldZ(v));
            // texture s follows x, t runs from +z (0) to -z (1)
            EXPECT_NEAR(v.s, (WorldX(v) + 10.0f) / 20.0f, 1e-3);
            EXPECT_NEAR(v.t, (6.0f - WorldZ(v)) / 12.0f, 1e-3);
        }
    EXPECT_NEAR(minX, -10.0f, 0.01f);
    EXPECT_NEAR(maxX, 10.0f, 0.01f);
    EXPECT_NEAR(minZ, -6.0f, 0.01f);
    EXPECT_NEAR(maxZ, 6.0f, 0.01f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(SceneTest, TilingFadesOnlyTheOuterBorderOfTheBlock)
{
    SSMAIN scene;
    const std::string folder = WriteResourceFolder(dir, "res");
    ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));
    settings.TILEBG = true;
    glDisable(GL_LIGHTING);
    // (10, 6) sums exactly; for the others -bx + 2 bx (-3) differs from -7 bx
    // in the last bit, and the border must fade all the same
    const struct {
        float bx, bz;
    } cases[] = {{10.0f, 6.0f}, {12.8996325f, 9.32462597f}, {38.8522835f, 0.111426674f}};
    for (const auto& c : cases) {
        scene.world->bounds = MakePoint(c.bx, 0.0f, c.bz);
        const float edgeX = 7.0f * c.bx, edgeZ = 7.0f * c.bz;
        const float viewX = 8.0f * c.bx, viewZ = 8.0f * c.bz;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-viewX, viewX, -viewZ, viewZ, -10.0, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // world +z points down the window
        const auto prims = CaptureFeedback([&] { scene.DrawGround(CurrentView()); });
        size_t vertices = 0, border = 0;
        bool sawCentreCorner = false;
        for (const auto& p : prims)
            for (const auto& v : p.vertices) {
                ++vertices;
                const float x = v.x / 256.0f * 2.0f * viewX - viewX;
                const float z = viewZ - v.y / 256.0f * 2.0f * viewZ;
                const bool onBorder = std::fabs(std::fabs(x) - edgeX) < 1e-3f * viewX ||
                                      std::fabs(std::fabs(z) - edgeZ) < 1e-3f * viewZ;
                EXPECT_FLOAT_EQ(v.a, onBorder ? 0.0f : 1.0f) << c.bx << " x " << c.bz << " at " << x << ", " << z;
                if (onBorder) ++border;
                if (std::fabs(x - c.bx) < 1e-3f * viewX && std::fabs(z - c.bz) < 1e-3f * viewZ) sawCentreCorner = true;
            }
        EXPECT_GE(vertices, 196u) << "49 quads, none clipped";
        EXPECT_GT(border, 0u);
        EXPECT_TRUE(sawCentreCorner);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(SceneTest, CleanupTwiceFreesNothingTheSecondTime)
{
    SSMAIN scene;
    const std::string folder = WriteResourceFolder(dir, "res");
    ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));
    // The name is copied out first, since Cleanup leaves the textures pointer null and the check
    // after it still needs the name.
    const GLuint name = scene.textures[3].texID;
    EXPECT_TRUE(glIsTexture(name));
    scene.Cleanup();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(scene.world, nullptr);
    EXPECT_EQ(scene.textures, nullptr);
    EXPECT_EQ(scene.textureCount, 0);
    EXPECT_EQ(scene.settings, nullptr);
    // The second call meets null pointers and a zero count, and has to leave them so.
    scene.Cleanup();
    EXPECT_EQ(scene.world, nullptr);
    scene.Update(0.02);
    scene.Draw();  // a cleaned scene draws its overlay without textures
}

TEST_F(SceneTest, PreviewDrawsNoOverlay)
{
    const std::string folder = WriteResourceFolder(dir, "res");
    for (bool preview : {false, true}) {
        SSMAIN scene;
        ASSERT_TRUE(scene.Setup(preview, 256, 256, &settings, folder.c_str()));
        scene.messageTimer = -1.0f;  // the message is showing
        scene.messageAlpha = 0.5f;
        scene.Update(0.02);
        scene.Draw();
        // A message timer that stays at -1 after a full frame is the evidence that the overlay was
        // skipped. Outside the preview one step of 0.02 takes it to -1.02.
        EXPECT_EQ(scene.messageTimer, preview ? -1.0f : -1.02f) << "the overlay's timers advance only outside the preview";
    }
}

// With the messages switched off the overlay is not drawn at all, so its
// timers stand still; switched on, it runs as it always does.
TEST_F(SceneTest, MessagesSwitchedOffDrawNoOverlay)
{
    const std::string folder = WriteResourceFolder(dir, "res");
    size_t drawn[2] = {0, 0};
    for (bool shown : {true, false}) {
        settings.SHOWMESSAGES = shown;
        SSMAIN scene;
        ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));
        scene.messageTimer = -1.0f;
        scene.messageAlpha = 0.5f;
        scene.Update(0.02);
        const auto primitives = CaptureFeedback([&] { scene.Draw(); });
        EXPECT_EQ(scene.messageTimer, shown ? -1.02f : -1.0f) << shown;
        EXPECT_EQ(scene.bannerTimer, shown ? 130.0f - 0.02f : 130.0f) << shown;
        // Slot 1 holds the count with messages and slot 0 the count without. The two runs differ
        // in that setting alone, so the difference is what the overlay emitted.
        drawn[shown ? 1 : 0] = primitives.size();
        EXPECT_FALSE(glIsEnabled(GL_FOG)) << "the darkening ends with the frame";
    }
    // the message strip's two triangles: the banner has not slid into view
    // yet, and the half darkening is applied by the scene's own draws
    EXPECT_EQ(drawn[1], drawn[0] + 2);
}

// The first frame measures the ground and sets the world up, with nothing
// moved yet: the world takes its first step in the second frame, as it would
// had it been set up there, so a run's pictures do not depend on when.
TEST_F(SceneTest, WorldIsMeasuredAndSetUpOnFrameOneAndFirstMovedOnFrameTwo)
{
    const std::string folder = WriteResourceFolder(dir, "res");
    dir.Write("res/box.car", CarFileBytes("Box"));
    SSMAIN scene;
    settings.NUM_CARS = 2;
    settings.NUM_SKIDS = 10;
    settings.CARSIZE = 50;
    ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));

    scene.Update(0.03);
    scene.Draw();
    EXPECT_TRUE(scene.world->boundsValid);
    EXPECT_NEAR(scene.world->bounds.z, 40.0 * std::tan(22.5 * M_PI / 180.0), 1e-3);
    ASSERT_TRUE(scene.worldReady);
    ASSERT_NE(scene.world->cars, nullptr);
    EXPECT_FALSE(scene.worldMoving);
    EXPECT_EQ(scene.world->shadowTexture, scene.textures[8].texID);
    EXPECT_EQ(scene.world->numSkids, 10 + 2 * 25);
    // the car as placed, byte for byte: whatever a step changes shows
    unsigned char placed[sizeof(ONECAR)];
    std::memcpy(placed, static_cast<const void*>(&scene.world->cars[0]), sizeof placed);
    scene.Update(0.03);
    scene.Draw();
    EXPECT_TRUE(scene.worldMoving);
    EXPECT_NE(std::memcmp(placed, static_cast<const void*>(&scene.world->cars[0]), sizeof placed), 0)
        << "the second frame steps the world";
}
