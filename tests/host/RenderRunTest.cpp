// The program itself: a headless run writes a PNG of the asked size, the same
// seed gives the same bytes, the file name chooses PNG or JPEG, and bad
// options end with status 2.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

std::string Tarvo()
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/tarvo";
}

// Runs the program with its settings in the temporary folder; returns the exit status.
int RunTarvo(const TempDir& dir, const std::string& arguments)
{
    const std::string command = "env HOME=" + dir.path() + " XDG_CONFIG_HOME=" + dir.path() + "/config " +
                                "XDG_DATA_HOME=" + dir.path() + "/data " + Tarvo() + " " + arguments +
                                " >/dev/null 2>" + dir.path() + "/stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    unsigned w = 0, h = 0;
    PngSize(pngA, &w, &h);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 90u);
    EXPECT_EQ(pngA, pngB);
    EXPECT_EQ(ReadFileBytes(dir.File("a.json")), ReadFileBytes(dir.File("b.json")));
}

TEST(RenderRun, BadOptionsEndWithStatusTwoAndOneLine)
{
    TempDir dir;
    for (const char* bad : {"--no-such-option", "--render x.png --size 0x10", "--render x.png --seconds abc",
                            "--cars many"}) {
        EXPECT_EQ(RunTarvo(dir, bad), 2) << bad;
        const auto err = ReadFileBytes(dir.File("stderr.txt"));
        const std::string text(err.begin(), err.end());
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
    for (const auto& [name, magic] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        ASSERT_EQ(RunTarvo(dir, "--render " + path + " --size 96x54 --seconds 1 --seed 3"), 0);
        const auto bytes = ReadFileBytes(path);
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
    EXPECT_TRUE(ReadFileBytes(dir.File("frame.gif")).empty());
}
