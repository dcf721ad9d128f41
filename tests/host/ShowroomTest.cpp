// The showroom's contact sheet, rendered headless from car data files built
// in code: one cell per car type and paint, refused files left out, and a
// clear reason when there is nothing to show.
#include "host/Showroom.h"
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fraction of the pixels of a picture region that are not the background grey.
double Covered(const DecodedPicture& p, int x0, int y0, int x1, int y1)
{
    int busy = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            const unsigned char* px = &p.pixels[static_cast<size_t>(y) * p.stride + x * (p.bitsPerPixel / 8)];
            const bool background = px[0] > 195 && px[0] < 215 && px[2] > 210 && px[2] < 225;
            if (!background) busy++;
        }
    }
    return static_cast<double>(busy) / ((x1 - x0) * (y1 - y0));
}

TEST(Showroom, SheetHasACellPerTypeAndPaint)
{
    TempDir dir;
    dir.Write("alpha.car", CarFileBytes("Alpha", 2));
    dir.Write("beta.car", CarFileBytes("Beta", 1));
    dir.Write("broken.car", std::string("not a car at all"));
    dir.Write("notes.txt", CarFileBytes("Not a car file name", 1));
    const std::string out = dir.File("sheet.png");
    std::string error;
    ASSERT_TRUE(RenderShowroom({dir.path()}, out, 300, 100, &error)) << error;

    DecodedPicture picture;
    ASSERT_TRUE(DecodePictureFile(out.c_str(), nullptr, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 100);
    // Three cells side by side (Alpha twice, Beta once): each holds a car.
    for (int cell = 0; cell < 3; cell++) {
        EXPECT_GT(Covered(picture, cell * 100 + 10, 20, cell * 100 + 90, 90), 0.2) << cell;
    }
}

TEST(Showroom, SingleFilePreview)
{
    TempDir dir;
    const std::string car = dir.Write("gamma.car", CarFileBytes("Gamma", 3));
    const std::string out = dir.File("preview.png");
    std::string error;
    ASSERT_TRUE(RenderCarPreview(car, out, 240, 80, &error)) << error;
    DecodedPicture picture;
    ASSERT_TRUE(DecodePictureFile(out.c_str(), nullptr, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 240);
}

TEST(Showroom, NothingToShowIsAnError)
{
    TempDir dir;
    dir.Write("broken.car", std::string("CARS but not really"));
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"no folders", {}, ".car"},
        {"missing folder", {dir.File("none")}, ".car"},
        {"only broken files", {dir.path()}, "broken.car"},
    };
    for (const Case& test : cases) {
        std::string error;
        EXPECT_FALSE(RenderShowroom(test.folders, dir.File("out.png"), 64, 64, &error)) << test.what;
        EXPECT_NE(error.find(test.reason), std::string::npos) << test.what << ": " << error;
        EXPECT_TRUE(ReadFileBytes(dir.File("out.png")).empty()) << test.what;
    }

    std::string error;
    EXPECT_FALSE(RenderCarPreview(dir.File("broken.car"), dir.File("out.png"), 64, 64, &error));
    EXPECT_NE(error.find("broken.car"), std::string::npos) << error;
}

}  // namespace
