// A scene whose only car type cannot be loaded (its paint does not decode):
// ten simulated seconds show the ground without cars, say so once per reason,
// and open the car file a handful of times, not on every frame. The opens are
// counted by the kernel (inotify), not by the code under test.
#include "scene/SSMain.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "tools/packlib/TgaWriter.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens of the file named `name` reported so far on the inotify descriptor.
int OpensOf(int fd, const std::string& name)
{
    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_OPEN) != 0 && event->len > 0 && name == event->name) ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return opens;
}

std::vector<uint8_t> CarWithUndecodablePaint()
{
    CarFileParams params;
    params.name = "Bad Paint";
    const uint8_t pixels[2 * 2 * 3] = {};
    std::vector<uint8_t> paint = WriteTga(pixels, 2, 2, 24, false);
    paint[16] = 16;  // 16-bit pixels: refused by the decoder
    return WriteCarFile(params, {{CarModelBytes(), 0, 0}, {paint, 1, 0}});
}

class NoCarTypeTest : public GlTest {};

TEST_F(NoCarTypeTest, TenSecondsShowTheGroundTellOnceAndDoNotReopenTheFileEveryFrame)
{
    TempDir dir;
    const std::string folder = WriteResourceFolder(dir, "res");
    const std::vector<uint8_t> bad = CarWithUndecodablePaint();
    dir.Write("res/bad.car", std::vector<unsigned char>(bad.begin(), bad.end()));
    dir.Write("user/.keep", std::string());

    SETTINGS settings;
    settings.NUM_CARS = 5;
    settings.NUM_SKIDS = 100;
    settings.CARSIZE = 50;
    std::snprintf(settings.dataPath2, sizeof settings.dataPath2, "%s/", dir.File("user").c_str());

    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);

    AlertRecorder alerts;
    GLuint ground = 0;
    {
        // The state the host view sets up before its first frame.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        SSMAIN scene;
        ASSERT_TRUE(scene.Setup(false, 256, 256, &settings, folder.c_str()));
        // An orange ground picture: a frame without it would be black.
        const unsigned char orange[4 * 4] = {230, 120, 20, 255, 230, 120, 20, 255, 230, 120, 20, 255, 230, 120, 20, 255};
        glGenTextures(1, &ground);
        glBindTexture(GL_TEXTURE_2D, ground);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, orange);
        scene.groundTexture = ground;

        for (int frame = 0; frame < 35 * 10; ++frame) {
            scene.Update(1.0 / 35.0);
            scene.Draw();
        }
        EXPECT_TRUE(scene.worldReady);
        EXPECT_TRUE(scene.world->carTypesMissing);
        EXPECT_EQ(scene.world->numCars, 0);

        unsigned char centre[4] = {};
        glReadPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 150) << "the ground shows: " << int(centre[0]) << ","
                                                          << int(centre[1]) << "," << int(centre[2]);
    }
    glDeleteTextures(1, &ground);

    const std::vector<std::string> texts = alerts.Texts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("bad.car: lump 1: TGA paint cannot be decoded"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("no car type could be loaded"), std::string::npos) << texts[1];
    const int opens = OpensOf(watch, "bad.car");
    close(watch);
    EXPECT_GE(opens, 1);
    EXPECT_LE(opens, 8) << "one set-up in ten seconds, not one per frame";
}

}  // namespace
