// The program itself: a headless run writes a PNG of the asked size, the same
// seed gives the same bytes, the file name chooses PNG or JPEG, bad options
// end with status 2, and a run without car types or with a paint it could
// not decode ends with status 1.
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// Reads the size from the PNG header: 8 bytes of signature, 4 of chunk length and 4 of chunk type
// put the width at byte 16 and the height at byte 20, both big-endian. A width of 160 is 00 00 00
// A0. The function returns void because ASSERT_GE needs that; on a short file it leaves w and h
// untouched.
void PngSize(const std::vector<unsigned char>& png, unsigned* w, unsigned* h)
{
    ASSERT_GE(png.size(), 24u);
    *w = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
    *h = (png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23];
}

}  // namespace

TEST(RenderRun, SameSeedGivesTheSameFileOfTheAskedSize)
{
    TempDir dir;
    const std::string a = dir.File("a.png"), b = dir.File("b.png");
    ASSERT_EQ(RunTarvo(dir, "--render " + a + " --size 160x90 --seconds 3 --seed 11 --stats " + dir.File("a.json")), 0);
    ASSERT_EQ(RunTarvo(dir, "--render " + b + " --size 160x90 --seconds 3 --seed 11 --stats " + dir.File("b.json")), 0);
    const auto pngA = ReadFileBytes(a), pngB = ReadFileBytes(b);
    // Zero to begin with, so a file too short for PngSize also fails the two size checks.
    unsigned w = 0, h = 0;
    PngSize(pngA, &w, &h);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 90u);
    // Whole files are compared, so the encoder has to be repeatable as well as the drawn pixels.
    EXPECT_EQ(pngA, pngB);
    EXPECT_EQ(ReadFileBytes(dir.File("a.json")), ReadFileBytes(dir.File("b.json")));
}

TEST(RenderRun, BadOptionsEndWithStatusTwoAndOneLine)
{
    TempDir dir;
    // Each entry is pasted into the command line and may hold several options. The size 0x10 means
    // width 0 and height 10, not a hexadecimal number.
    for (const char* bad : {"--no-such-option", "--render x.png --size 0x10", "--render x.png --seconds abc",
                            "--cars many"}) {
        EXPECT_EQ(RunTarvo(dir, bad), 2) << bad;
        const auto err = ReadFileBytes(dir.File("stderr.txt"));
        const std::string text(err.begin(), err.end());
        // Counting line ends catches both a silent refusal and a long usage text after the error.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << bad << ": " << text;
    }
}

// The same run written under each name a picture may have: the bytes are of
// the format the name asks for and decode to the asked size; a name no
// writer takes is refused before the run and leaves nothing behind.
TEST(RenderRun, TheFileNameChoosesTheFormat)
{
    TempDir dir;
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"frame.png", {0x89, 'P', 'N', 'G'}},
        {"frame.jpg", {0xFF, 0xD8, 0xFF}},
        {"FRAME.JPEG", {0xFF, 0xD8, 0xFF}},
    };
    // The upper-case FRAME.JPEG shows that the case of the ending does not matter. Only the first
    // bytes are compared here; the decode further down checks the rest.
    for (const auto& [name, magic] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        ASSERT_EQ(RunTarvo(dir, "--render " + path + " --size 96x54 --seconds 1 --seed 3"), 0);
        const auto bytes = ReadFileBytes(path);
        // Must come before std::equal, which reads magic.size() bytes from the file's data without
        // looking at its length.
        ASSERT_GE(bytes.size(), magic.size());
        EXPECT_TRUE(std::equal(magic.begin(), magic.end(), bytes.begin()));
        DecodedPicture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), nullptr, &picture, &error)) << error;
        EXPECT_EQ(picture.width, 96);
        EXPECT_EQ(picture.height, 54);
    }
    EXPECT_EQ(RunTarvo(dir, "--render " + dir.File("frame.gif") + " --size 96x54 --seconds 1"), 2);
    const auto err = ReadFileBytes(dir.File("stderr.txt"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("must end in .png"), std::string::npos);
    // ReadFileBytes gives no bytes for a file that is not there, so empty stands for not written.
    EXPECT_TRUE(ReadFileBytes(dir.File("frame.gif")).empty());
}

TEST(RenderRun, WithNoLoadableCarTypeThePictureShowsTheGroundAndTheRunEndsWithOne)
{
    TempDir dir;
    const std::string resources = WriteResourceFolder(dir, "res");
    CarFileParams params;
    params.name = "Bad Paint";
    const uint8_t pixels[2 * 2 * 3] = {};
    std::vector<uint8_t> paint = WriteTga(pixels, 2, 2, 24, false);
    paint[16] = 16;  // a pixel depth the decoder refuses
    const std::vector<uint8_t> car = WriteCarFile(params, {{CarModelBytes(), 0, 0}, {paint, 1, 0}});
    dir.Write("res/bad.car", std::vector<unsigned char>(car.begin(), car.end()));
    const std::vector<unsigned char> orange(16 * 16 * 3, 200);
    std::string error;
    ASSERT_TRUE(WritePngFile(dir.File("ground.png"), orange.data(), 16, 16, 16 * 3, 24, &error)) << error;

    const std::string png = dir.File("out.png");
    const int status = RunTarvo(dir, "--data-dir " + resources + " --render " + png +
                                         " --size 64x48 --seconds 10 --no-tile --background " + dir.File("ground.png"));
    const auto err = ReadFileBytes(dir.File("stderr.txt"));
    const std::string text(err.begin(), err.end());
    EXPECT_EQ(status, 1) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;  // the file, no car type, no cars in the picture
    EXPECT_NE(text.find("bad.car: lump 1: TGA paint cannot be decoded"), std::string::npos) << text;
    EXPECT_NE(text.find("shows no cars"), std::string::npos) << text;

    DecodedPicture picture;
    ASSERT_TRUE(DecodePictureFile(png.c_str(), nullptr, &picture, &error)) << error;
    const unsigned char* centre = picture.pixels.data() + 24 * picture.stride + 32 * 3;
    EXPECT_GT(centre[0] + centre[1] + centre[2], 150) << "the ground shows, not a black frame";
}

// A paint that cannot be decoded is a picture the render lacks, whatever its
// kind: the type is refused, a good type drives, and the run ends with 1.
TEST(RenderRun, APaintThatCannotBeDecodedEndsTheRunWithOneWhateverItsKind)
{
    const uint8_t pixels[2 * 2 * 3] = {};
    std::vector<uint8_t> tga = WriteTga(pixels, 2, 2, 24, false);
    tga[16] = 16;  // a pixel depth the TGA decoder refuses
    std::vector<unsigned char> jpeg;
    std::string error;
    const std::vector<unsigned char> grey(8 * 4 * 3, 128);
    ASSERT_TRUE(EncodeJpeg(grey.data(), 8, 4, 8 * 3, 90, &jpeg, &error)) << error;
    jpeg.resize(jpeg.size() / 3);  // cut short
    struct Case {
        const char* what;
        LumpOut paint;
        const char* refusal;
    };
    const Case cases[] = {
        {"a TGA paint the decoder refuses", {tga, 1, 0}, "bad.car: lump 1: TGA paint cannot be decoded"},
        {"a JPEG paint cut short", {std::vector<uint8_t>(jpeg.begin(), jpeg.end()), 3, 0},
         "bad.car: lump 1: JPEG paint cannot be decoded"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string resources = WriteResourceFolder(dir, "res");
        const std::vector<uint8_t> good = WriteCarFile(CarFileParams{}, {{CarModelBytes(), 0, 0}, {WriteTga(pixels, 2, 2, 24, false), 1, 0}});
        dir.Write("res/good.car", std::vector<unsigned char>(good.begin(), good.end()));
        const std::vector<uint8_t> bad = WriteCarFile(CarFileParams{}, {{CarModelBytes(), 0, 0}, c.paint});
        dir.Write("res/bad.car", std::vector<unsigned char>(bad.begin(), bad.end()));
        const std::vector<unsigned char> orange(16 * 16 * 3, 200);
        ASSERT_TRUE(WritePngFile(dir.File("ground.png"), orange.data(), 16, 16, 16 * 3, 24, &error)) << error;
        const std::string png = dir.File("out.png");
        // five cars of two types: the seed gives the refused type to one of them
        EXPECT_EQ(RunTarvo(dir, "--data-dir " + resources + " --render " + png +
                                    " --size 64x48 --seconds 1 --cars 5 --seed 3 --no-tile --background " +
                                    dir.File("ground.png")),
                  1)
            << c.what;
        const auto err = ReadFileBytes(dir.File("stderr.txt"));
        const std::string text(err.begin(), err.end());
        EXPECT_NE(text.find(c.refusal), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find("tarvo: " + png + " lacks 1 picture that could not be decoded (said above)\n"),
                  std::string::npos)
            << c.what << "\n" << text;
        EXPECT_EQ(text.find("shows no cars"), std::string::npos) << c.what << "\n" << text;
    }
}

TEST(RenderRun, ADataFolderThatDoesNotExistIsAnErrorBeforeAnythingRuns)
{
    TempDir dir;
    // The folder is never created. Status 2 puts this with the bad options, apart from the status
    // 1 of a run that finds no car types.
    EXPECT_EQ(RunTarvo(dir, "--data-dir " + dir.File("missing") + " --render " + dir.File("x.png")), 2);
    const auto err = ReadFileBytes(dir.File("stderr.txt"));
    const std::string text(err.begin(), err.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // The last part of the path has to appear in the message, so the user sees which folder was
    // meant.
    EXPECT_NE(text.find("missing"), std::string::npos) << text;
    EXPECT_TRUE(ReadFileBytes(dir.File("x.png")).empty());
}
