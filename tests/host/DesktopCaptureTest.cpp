// The capture upload: power-of-two sizes by detail, the picture kept (a
// large one within a level of gluScaleImage's own shrinking), an all-black
// screen refused; and the crop of a capture to a view's place.
#include "host/DesktopCapture.h"
#include "platform/ScreenCapture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <vector>

class DesktopCaptureTest : public GlTest {};

TEST(DesktopCaptureSizes, NearestPowerOfTwoOnALogScale)
{
    const struct {
        int side, limit, expected;
    } cases[] = {{1000, 4096, 1024}, {700, 4096, 512}, {1080, 2048, 1024}, {1920, 2048, 2048},
                 {1440, 1024, 1024}, {900, 512, 512},  {3000, 2048, 2048}, {1, 512, 1}};
    for (const auto& c : cases) EXPECT_EQ(NearestPowerOfTwo(c.side, c.limit), c.expected) << c.side;
}

TEST_F(DesktopCaptureTest, CaptureBecomesATextureOfTheDetailsSize)
{
    CapturedScreen shot;
    shot.width = 300;
    shot.height = 200;
    shot.rgba.assign(300 * 200 * 4, 0);
    for (size_t i = 0; i < shot.rgba.size(); i += 4) shot.rgba[i] = 200, shot.rgba[i + 3] = 255;  // red screen
    uint32_t name = 0;
    GetDesktopTexture(&name, 0, shot);
    ASSERT_NE(name, 0u);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[1], 0);
    glDeleteTextures(1, &name);
}

TEST_F(DesktopCaptureTest, ALargeCaptureShrinksAsGluScaleImageShrinksIt)
{
    // Captures over twice a 512 x 512 texture's size are reduced by two
    // first. Gradients, and blocks of 50 x 40 pixels: their edges fall
    // between the pairs reduced, so the two shrink alike but for rounding. An
    // odd size gives its last column and row to the last blocks, which moves
    // the picture by under a pixel of the screen at its far edge: there edges
    // land otherwise in a texel than in gluScaleImage's own shrinking.
    struct Case {
        int width, height;
        double mean;
        int largest;
    };
    const Case cases[] = {{2048, 1104, 0.5, 4}, {2101, 1103, 2.0, 255}};
    for (const Case& c : cases) {
        CapturedScreen shot;
        shot.width = c.width;
        shot.height = c.height;
        shot.rgba.resize(static_cast<size_t>(shot.width) * shot.height * 4);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / shot.width);
                p[1] = static_cast<uint8_t>(y * 255 / shot.height);
                p[2] = (x / 50 + y / 40) % 2 == 0 ? 250 : 20;
                p[3] = 255;
            }
        uint32_t name = 0;
        GetDesktopTexture(&name, 0, shot);
        ASSERT_NE(name, 0u) << c.width;
        std::vector<uint8_t> pixels(512 * 512 * 4);
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glDeleteTextures(1, &name);
        std::vector<uint8_t> direct(pixels.size());
        ASSERT_EQ(gluScaleImage(GL_RGBA, shot.width, shot.height, GL_UNSIGNED_BYTE, shot.rgba.data(), 512, 512,
                                GL_UNSIGNED_BYTE, direct.data()),
                  0);
        const PictureDifference d = ComparePictures(pixels, direct, 4, 0);
        EXPECT_LE(d.mean, c.mean) << c.width << ", largest " << d.largest;
        EXPECT_LE(d.largest, c.largest) << c.width << ", mean " << d.mean;
    }
}

TEST_F(DesktopCaptureTest, AllBlackCaptureCountsAsNone)
{
    CapturedScreen shot;
    shot.width = 64;
    shot.height = 64;
    shot.rgba.assign(64 * 64 * 4, 0);
    for (size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;  // alpha is not looked at
    uint32_t name = 0;
    GetDesktopTexture(&name, 1, shot);
    EXPECT_EQ(name, 0u);
}

TEST(DesktopCaptureCrop, ViewGetsItsOwnPartOfTheScreen)
{
    // a 4 x 2 screen, bottom row first: the top row is 0..3, the bottom row 10..13 (red channel)
    CapturedScreen shot;
    shot.width = 4;
    shot.height = 2;
    shot.rgba.assign(4 * 2 * 4, 0);
    for (int x = 0; x < 4; ++x) {
        shot.rgba[static_cast<size_t>(4 + x) * 4] = static_cast<uint8_t>(x);   // top row (stored second)
        shot.rgba[static_cast<size_t>(x) * 4] = static_cast<uint8_t>(10 + x);  // bottom row (stored first)
    }
    const CapturedScreen top = CropCapture(shot, 1, 0, 2, 1);
    ASSERT_EQ(top.width, 2);
    ASSERT_EQ(top.height, 1);
    EXPECT_EQ(top.rgba[0], 1);
    EXPECT_EQ(top.rgba[4], 2);
    const CapturedScreen outside = CropCapture(shot, 10, 10, 5, 5);
    EXPECT_EQ(outside.width, 0);
    // a view over the whole shot takes it as it is; one short of any side crops
    EXPECT_TRUE(CropIsWhole(shot, 0, 0, 4, 2));
    EXPECT_TRUE(CropIsWhole(shot, -1, -1, 6, 4));
    EXPECT_FALSE(CropIsWhole(shot, 1, 0, 3, 2));
    EXPECT_FALSE(CropIsWhole(shot, 0, 0, 4, 1));
    EXPECT_FALSE(GrabDesktopImagesAllowed("fade: True\n"));
    EXPECT_TRUE(GrabDesktopImagesAllowed("grabDesktopImages:  True\n"));
    EXPECT_FALSE(GrabDesktopImagesAllowed("grabDesktopImages: False\n"));
    // written by xscreensaver-settings: tabs, continued lines, a key that only starts alike
    const std::string file = "programs:\t\t\t\t\t\t\\\n  tarvo --root\t\t\\n\\\n  other --root\n"
                             "imageDirectoryX:\t/no\nimageDirectory:\t~/Pictures\t\nfade:\tTrue\n";
    EXPECT_EQ(XscreensaverSetting(file, "imageDirectory"), "~/Pictures");
    EXPECT_EQ(XscreensaverSetting(file, "programs"), "tarvo --root\t\t\\n  other --root");
    EXPECT_EQ(XscreensaverSetting(file, "textFile"), "");
}
