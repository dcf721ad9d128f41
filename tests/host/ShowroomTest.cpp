// The showroom's contact sheet, rendered headless from car data files built
// in code: one cell per car type and paint, refused files left out, and a
// clear reason when there is nothing to show.
#include "host/Showroom.h"
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

namespace {

// A car type 100 units across: its box is set by four loose corner vertices
// at ground level, and all it draws is one small triangle at a corner, so
// that the middle of the cell shows the shadow on the floor and nothing else.
std::vector<uint8_t> WideFlatCar()
{
    Ms3dModelOut m;
    for (const float x : {-50.0f, 50.0f}) {
        for (const float z : {-50.0f, 50.0f}) {
            Ms3dVertexOut corner;
            corner.position[0] = x;
            corner.position[2] = z;
            m.vertices.push_back(corner);  // bound to no joint
        }
    }
    const float tri[3][3] = {{45.0f, 1.0f, 45.0f}, {48.0f, 1.0f, 45.0f}, {45.0f, 1.0f, 48.0f}};
    for (const auto& p : tri) {
        Ms3dVertexOut v;
        std::copy(p, p + 3, v.position);
        v.boneId = 0;
        m.vertices.push_back(v);
    }
    Ms3dTriangleOut t;
    t.vertexIndices[0] = 4;
    t.vertexIndices[1] = 6;
    t.vertexIndices[2] = 5;
    m.triangles = {t};
    Ms3dGroupOut g;
    g.name = "marker";
    g.triangleIndices = {0};
    g.materialIndex = 0;
    m.groups = {g};
    m.materials.resize(1);
    for (int j = 0; j < 12; j++) {
        Ms3dJointOut joint;
        joint.name = "j" + std::to_string(j);
        if (j > 0) joint.parentName = "j0";
        m.joints.push_back(joint);
    }
    CarFileParams params;
    params.name = "Wide";
    const uint8_t white[4 * 3] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    return WriteCarFile(params, {{WriteMs3d(m), 0, 0}, {WriteTga(white, 2, 2, 24, false), 1, 0}});
}

}  // namespace

// The shadow lies a fortieth of a unit above the floor: on a model this large
// the depth buffer cannot tell the two apart, unless the shadow is offset.
TEST(Showroom, TheShadowOfALargeModelShowsNoDepthFighting)
{
    TempDir dir;
    const std::vector<uint8_t> car = WideFlatCar();
    const std::string path = dir.Write("wide.car", std::vector<unsigned char>(car.begin(), car.end()));
    const std::string out = dir.File("wide.png");
    std::string error;
    ASSERT_TRUE(RenderCarPreview(path, out, 320, 240, &error)) << error;
    DecodedPicture picture;
    ASSERT_TRUE(DecodePictureFile(out.c_str(), nullptr, &picture, &error)) << error;

    // Around the middle the shadow is at its darkest: every pixel is darker
    // than the lit floor beside the shadow, and all of them alike.
    const auto brightness = [&](int x, int y) {
        const unsigned char* px = &picture.pixels[static_cast<size_t>(y) * picture.stride + x * (picture.bitsPerPixel / 8)];
        return px[0] + px[1] + px[2];
    };
    int darkest = 1000, lightest = 0;
    for (int y = 110; y < 130; y++) {
        for (int x = 145; x < 175; x++) {
            darkest = std::min(darkest, brightness(x, y));
            lightest = std::max(lightest, brightness(x, y));
        }
    }
    EXPECT_LT(lightest - darkest, 12) << "stripes of floor showing through the shadow";
    EXPECT_LT(lightest, brightness(20, 225) - 60) << "the shadow is there, darker than the floor";
}

// A thumbnail frames the car as the sheet frames its cell: the same camera
// from the same bounds, found from the geometry rather than from a draw, so
// the two pictures agree below the sheet's label.
TEST(Showroom, ThumbnailFramesTheCarAsTheSheetDoes)
{
    TempDir dir;
    const std::string car = dir.Write("alpha.car", CarFileBytes("Alpha", 1));
    constexpr int kWidth = 192, kHeight = 120, kBelowLabel = 30;
    std::string error;
    ASSERT_TRUE(RenderCarPreview(car, dir.File("sheet.png"), kWidth, kHeight, &error)) << error;
    DecodedPicture sheet;
    ASSERT_TRUE(DecodePictureFile(dir.File("sheet.png").c_str(), nullptr, &sheet, &error)) << error;

    ASSERT_TRUE(MakeSharedGlContextCurrent());  // the sheet's own context is gone
    std::vector<unsigned char> thumbnail;
    int paints = 0;
    ASSERT_TRUE(DrawCarThumbnail(car, kWidth, kHeight, &thumbnail, &paints, &error)) << error;
    EXPECT_EQ(paints, 1);
    int differing = 0, carPixels = 0;
    for (int y = kBelowLabel; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            const unsigned char* a = &sheet.pixels[static_cast<size_t>(y) * sheet.stride + x * 3];
            const unsigned char* b = &thumbnail[(static_cast<size_t>(y) * kWidth + x) * 3];
            if (b[0] > 2 * b[1] + 10) ++carPixels;  // the fixture's red paint
            for (int c = 0; c < 3; c++)
                if (std::abs(a[c] - b[c]) > 6) {
                    ++differing;
                    break;
                }
        }
    }
    EXPECT_GT(carPixels, 200);
    EXPECT_LT(differing, 20) << "of " << kWidth * (kHeight - kBelowLabel);
}
