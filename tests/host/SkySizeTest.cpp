// The sky's pictures kept small. A view that shows the sky with fewer pixels
// a degree than its pictures hold texels gets them halved (SkyHalvingsFor),
// and its frames stay within a small tolerance of the same run with the
// pictures at their own size (--full-size-sky): a mean channel difference of
// at most half a level, no channel more than 16 levels off. Measured (one
// halving at 320 x 180; at 160 x 90 two, the horizon band one): 0.09 to 0.19
// levels, at most 9.
// The pictures packed at 2 bytes a texel with a dither stay within a mean
// channel difference of 1 level, no channel more than 16 levels off, of the
// same run at 8 bits a channel (--full-colour-sky). Measured at 480 x 270:
// 0.12 to 0.61 levels, at most 8; at 1920 x 1080 0.15 to 0.74, at most 8.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SkyCase {
    const char* name;
    const char* options;  // besides --render and --seed
    int seed;
    bool skyChanges;      // the sky is in view: the kept pictures move some pixel
};

constexpr double kMeanLevels = 0.5;
constexpr int kLargestLevels = 16;
constexpr double kPackedMeanLevels = 1.0;

// Shots with the sky in view, at a size whose sky is not halved and one whose is.
const SkyCase kPackedCases[] = {
    {"TiltedOrbit", "--size 480x270 --seconds 0.5 --fast-forward 30 --shot 1", 5, true},
    {"Tumble", "--size 480x270 --seconds 0.5 --fast-forward 30 --shot 2", 5, true},
    {"TumbleOtherSeed", "--size 480x270 --seconds 0.5 --fast-forward 30 --shot 2", 7, true},
    {"Mounted", "--size 480x270 --seconds 0.5 --fast-forward 60 --shot 4", 3, true},
    {"DriveBy", "--size 480x270 --seconds 0.5 --fast-forward 60 --shot 5", 5, true},
    {"HalvedDriveBy", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 5", 3, true},
};

// At 8 bits a channel on both sides: what is measured is the halving alone.
const SkyCase kSkyCases[] = {
    {"DriveBy", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 5 --full-colour-sky", 3, true},
    {"Mounted", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 4 --full-colour-sky", 3, true},
    {"TiltedOrbit", "--size 320x180 --seconds 0.5 --fast-forward 60 --shot 1 --full-colour-sky", 7, false},
    {"SmallDriveBy", "--size 160x90 --seconds 0.5 --fast-forward 60 --shot 5 --full-colour-sky", 3, true},
};

DecodedPicture Decode(const std::string& path)
{
    DecodedPicture picture;
    std::string error;
    EXPECT_TRUE(DecodePictureFile(path.c_str(), nullptr, &picture, &error)) << path << ": " << error;
    return picture;
}

// Each case rendered as it is and with the option that gives the reference
// sky: within the mean given and kLargestLevels of each other, and apart
// where the sky is in view.
template <size_t N>
void ExpectCloseToTheReferenceSky(const SkyCase (&cases)[N], const char* reference, double meanLevels)
{
    for (const SkyCase& c : cases) {
        TempDir dir;
        const std::string run = std::string(" --seed ") + std::to_string(c.seed) + " " + c.options;
        ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("kept.png") + run), 0) << c.name;
        ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("reference.png") + run + " " + reference), 0) << c.name;
        const DecodedPicture kept = Decode(dir.File("kept.png"));
        const DecodedPicture full = Decode(dir.File("reference.png"));
        ASSERT_EQ(kept.pixels.size(), full.pixels.size()) << c.name;
        const PictureDifference d = ComparePictures(kept.pixels, full.pixels, 3, 0);
        EXPECT_LE(d.mean, meanLevels) << c.name << ", largest " << d.largest;
        EXPECT_LE(d.largest, kLargestLevels) << c.name << ", mean " << d.mean;
        if (c.skyChanges) {
            EXPECT_GT(d.largest, 0) << c.name << ": the sky was kept as it was, or not in view";
        }
    }
}

}  // namespace

TEST(SkySize, SmallViewsStayCloseToTheFullSizeSky)
{
    ExpectCloseToTheReferenceSky(kSkyCases, "--full-size-sky", kMeanLevels);
}

TEST(SkySize, PackedPicturesStayCloseToTheFullColourSky)
{
    ExpectCloseToTheReferenceSky(kPackedCases, "--full-colour-sky", kPackedMeanLevels);
}
