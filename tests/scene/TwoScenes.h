// Two scenes of the same settings stepped alike, for the still frame and
// mark layer tests: one draws as ever, the other everything in full and in
// the plain way, the picture to match; and marks laid out by hand.
#pragma once

#include "scene/SSMain.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

constexpr int kSide = 256;
// Texels of the ground picture each way: two pixels of the view a texel
// when the picture fills it, as the host's picture of 1024 texels across
// has on a screen of 1920 pixels.
constexpr int kGroundSide = 128;
constexpr double kFrame = 1.0 / 35.0;

inline std::vector<unsigned char> Pixels()
{
    std::vector<unsigned char> rgba(kSide * kSide * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Marks of three pairs each, laid out in rows of twelve across the ground
// (at least ten rows), overlapping their neighbours, those of the last
// column reaching past its edge (or all of them shift half-extents to the
// right): slots 0 to count - 1, none growing or fading, the next to fade 20
// slots on.
inline void LayMarks(MAINCLASS* world, int count, float shift = 0.0f)
{
    const float bx = world->bounds.x, bz = world->bounds.z;
    const int rows = std::max(10, (count + 11) / 12);
    for (int i = 0; i < count; ++i) {
        const float x = (shift - 1.0f) * bx + 2.0f * bx * static_cast<float>(i % 12) / 12.0f;
        const float z = -bz + 2.0f * bz * static_cast<float>(i / 12) / static_cast<float>(rows);
        for (int j = 0; j <= 3; ++j) {
            const float along = x + 0.7f * bx * static_cast<float>(j) / 3.0f;
            world->UpdateSkid(i, {along, 0.01f, z}, {along + 0.05f * bx, 0.01f, z + 0.2f * bz},
                              0.3f + 0.2f * static_cast<float>(j), true);  // pair 0 is transparent
        }
    }
    world->nextSkid = count % world->numSkids;
    world->fadeSkid = (count + 20) % world->numSkids;
}

class TwoScenesTest : public GlTest {
protected:
    TempDir dir;
    SETTINGS settings;
    SSMAIN scene;
    SSMAIN reference;
    GLuint ground = 0;

    // An opaque ground picture with detail in every texel, as the host's is.
    void MakeGround()
    {
        std::vector<unsigned char> rgb(kGroundSide * kGroundSide * 3);
        for (int y = 0; y < kGroundSide; ++y)
            for (int x = 0; x < kGroundSide; ++x) {
                unsigned char* texel = &rgb[static_cast<size_t>((y * kGroundSide + x) * 3)];
                texel[0] = static_cast<unsigned char>(120 + x);
                texel[1] = static_cast<unsigned char>(((x / 16 + y / 16) % 2) * 90 + 120);
                texel[2] = static_cast<unsigned char>(250 - y);
            }
        glGenTextures(1, &ground);
        glBindTexture(GL_TEXTURE_2D, ground);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kGroundSide, kGroundSide, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    // Both scenes set up with a ring of this budget and no cars, so that
    // nothing lays or fades marks but the test, and marks laid out.
    void TwoScenesSetUp(int budget, int marks, bool tiled = true)
    {
        GlTest::SetUp();
        // the state the host's view sets up before any scene draws
        glViewport(0, 0, kSide, kSide);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        const std::string folder = WriteResourceFolder(dir, "res");
        settings.NUM_CARS = 0;
        settings.NUM_SKIDS = budget;
        settings.CARSIZE = 50;
        settings.TILEBG = tiled;
        settings.WANTSKY = false;
        settings.SHOWMESSAGES = false;
        reference.knobs.referenceDraw = true;
        MakeGround();
        for (SSMAIN* s : {&scene, &reference}) {
            ASSERT_TRUE(s->Setup(false, kSide, kSide, &settings, folder.c_str()));
            s->SetGround(ground, true);
            s->Update(kFrame);
            s->Draw();
            ASSERT_TRUE(s->worldReady);
            ASSERT_GE(s->world->numSkids, marks);
            LayMarks(s->world, marks);
        }
    }
    void TearDown() override
    {
        scene.Cleanup();
        reference.Cleanup();
        if (ground != 0) glDeleteTextures(1, &ground);
        GlTest::TearDown();
    }

    unsigned frames = 0;

    // A frame of each; the scene's picture, and the reference's. The camera
    // director's cuts draw on rand(): each scene's frame starts from the
    // same seed, so both cut to the same shot.
    std::pair<std::vector<unsigned char>, std::vector<unsigned char>> Frame()
    {
        std::pair<std::vector<unsigned char>, std::vector<unsigned char>> pictures;
        const unsigned seed = ++frames;
        std::srand(seed);
        scene.Update(kFrame);
        scene.Draw();
        pictures.first = Pixels();
        std::srand(seed);
        reference.Update(kFrame);
        reference.Draw();
        pictures.second = Pixels();
        return pictures;
    }
};
