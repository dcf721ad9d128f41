// The sky's pictures sized to a small view: a view that shows the sky with
// fewer pixels a degree than its pictures hold texels gets them halved
// (SkyHalvingsFor), and its frames stay within a small tolerance of the same
// run with the pictures at their own size (--full-size-sky): a mean channel
// difference of at most half a level, no channel more than 16 levels off.
// Measured (one halving at 320 x 180; at 160 x 90 two, the horizon band one): 0.09
// to 0.19 levels, at most 9.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SkyCase {
    const char* name;
    const char* options;  // besides --render and --seed
    int seed;
    bool skyChanges;      // the sky is in view: the halved pictures move some pixel
};

constexpr double kMeanLevels = 0.5;
constexpr int kLargestLevels = 16;

const SkyCase kSkyCases[] = {
    {"DriveBy", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 5", 3, true},
    {"Mounted", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 4", 3, true},
    {"TiltedOrbit", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 1", 7, false},
    {"SmallDriveBy", "--size 160x90 --seconds 0.5 --fast-forward 60 --shot 5", 3, true},
};

DecodedPicture Decode(const std::string& path)
{
    DecodedPicture picture;
    std::string error;
    EXPECT_TRUE(DecodePictureFile(path.c_str(), nullptr, &picture, &error)) << path << ": " << error;
    return picture;
}

}  // namespace

TEST(SkySize, SmallViewsStayCloseToTheFullSizeSky)
{
    for (const SkyCase& c : kSkyCases) {
        TempDir dir;
        const std::string run = std::string(" --seed ") + std::to_string(c.seed) + " " + c.options;
        ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("sized.png") + run), 0) << c.name;
        ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("full.png") + run + " --full-size-sky"), 0) << c.name;
        const DecodedPicture sized = Decode(dir.File("sized.png"));
        const DecodedPicture full = Decode(dir.File("full.png"));
        ASSERT_EQ(sized.pixels.size(), full.pixels.size()) << c.name;
        const PictureDifference d = ComparePictures(sized.pixels, full.pixels, 3, 0);
        EXPECT_LE(d.mean, kMeanLevels) << c.name << ", largest " << d.largest;
        EXPECT_LE(d.largest, kLargestLevels) << c.name << ", mean " << d.mean;
        if (c.skyChanges) {
            EXPECT_GT(d.largest, 0) << c.name << ": the sky was not halved, or not in view";
        }
    }
}
