// A screen copy's buffer turned into a capture, from buffers written byte by
// byte as wl_shm lays its formats out (a 32-bit word, little-endian): each
// format's channels land in R, G, B, rows come out bottom first whichever
// way the compositor wrote them, padding at a row's end is skipped, and a
// format that is not read gives no capture.
#include "platform/ScreenCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A 2 x 2 buffer, rows padded to 12 bytes: the top row red then green, the
// bottom row blue then white, each pixel's four bytes as the format puts them.
std::vector<uint8_t> Buffer(bool redFirst, bool bottomFirst)
{
    const uint8_t red[4] = {0xFF, 0x00, 0x00, 0xFF}, green[4] = {0x00, 0xFF, 0x00, 0xFF};
    const uint8_t blue[4] = {0x00, 0x00, 0xFF, 0xFF}, white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const auto pixel = [&](const uint8_t* rgba, std::vector<uint8_t>* out) {
        if (redFirst) {
            out->insert(out->end(), {rgba[0], rgba[1], rgba[2], 0x00});  // R, G, B, X
        } else {
            out->insert(out->end(), {rgba[2], rgba[1], rgba[0], 0x00});  // B, G, R, X
        }
    };
    std::vector<uint8_t> top, bottom;
    pixel(red, &top);
    pixel(green, &top);
    pixel(blue, &bottom);
    pixel(white, &bottom);
    for (auto* row : {&top, &bottom}) row->insert(row->end(), 4, 0xEE);  // padding
    std::vector<uint8_t> bytes = bottomFirst ? bottom : top;
    const std::vector<uint8_t>& second = bottomFirst ? top : bottom;
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

}  // namespace

TEST(ScreenCopyPixels, EveryFormatAndRowOrderComesOutRgbaBottomRowFirst)
{
    struct Case {
        const char* name;
        uint32_t format;
        bool redFirst;
        bool bottomFirst;
    };
    const Case cases[] = {
        {"XRGB8888", 1, false, false},
        {"ARGB8888", 0, false, false},
        {"XBGR8888", kXbgr8888, true, false},
        {"ABGR8888", kAbgr8888, true, false},
        {"XRGB8888, rows bottom first", 1, false, true},
    };
    // bottom row first: blue, white; then red, green; every alpha opaque
    const std::vector<uint8_t> expected = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Buffer(c.redFirst, c.bottomFirst);
        ScreenCopyLayout layout;
        layout.format = c.format;
        layout.width = 2;
        layout.height = 2;
        layout.stride = 12;
        layout.bottomFirst = c.bottomFirst;
        const CapturedScreen shot = ScreenCopyToRgba(bytes.data(), layout);
        EXPECT_EQ(shot.width, 2);
        EXPECT_EQ(shot.height, 2);
        EXPECT_EQ(shot.rgba, expected);
    }
}

TEST(ScreenCopyPixels, AFormatNotReadOrRowsShorterThanTheWidthGiveNoCapture)
{
    const std::vector<uint8_t> bytes = Buffer(false, false);
    ScreenCopyLayout rgb565;
    rgb565.format = 0x36314752;  // 'RG16': two bytes a pixel
    rgb565.width = 2;
    rgb565.height = 2;
    rgb565.stride = 12;
    EXPECT_FALSE(ScreenCopyFormatRead(rgb565.format));
    EXPECT_EQ(ScreenCopyToRgba(bytes.data(), rgb565).width, 0);
    ScreenCopyLayout narrow = rgb565;
    narrow.format = 1;
    narrow.stride = 4;  // one pixel's bytes for a row of two
    EXPECT_EQ(ScreenCopyToRgba(bytes.data(), narrow).width, 0);
}
