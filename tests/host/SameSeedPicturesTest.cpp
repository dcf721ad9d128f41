// The economical draws change no pixel: a headless run of a seed, camera shot
// and moment gives the same picture as the same run with --reference-draw,
// which draws every layer in full the plain way (sky under the whole ground,
// the whole tiled ground blended, every skid mark a strip of its own with
// lighting on, the scene under an opaque message, a partial darkening as a
// quad over the frame). The pictures must match bit for bit, except where the
// darkening is folded into the scene's draws: each draw's colour is scaled
// before its own rounding instead of the finished frame once, so a channel
// may differ by a step for each rounding that meets on it: the ground's, a
// blended mark's or shadow's over it, and the reference's darkening quad.
// Two steps are common (a sixth of the channels in a darkened mounted shot);
// the bound is three, so that the test holds a margin over what is seen.
// A ring large enough for the mark layer (settled marks painted into copies
// of the ground's tiles), the default one of 1000 marks included, is held
// to the layer's tolerance instead, at a size where a mark is more than a
// pixel wide, over several seeds, shots, ring sizes and a darkening.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

struct PictureCase {
    const char* name;
    const char* options;  // besides --render, --size and --seed
    int seed;
    int tolerance;  // largest difference allowed in any channel of any pixel
    bool layer = false;  // judged by the mark layer's tolerance
};

constexpr int kDarkened = 3;  // the tolerance where a partial darkening is folded into the draws
// A full ring of 4000 marks.
#define kLayerRing "--skids 4000 --fast-forward 3000 --seconds 0.5"

// Moments chosen so that each part is drawn: the early overview (ground
// filling the view, no sky), every other shot with the sky showing between
// tiles, a skid ring gone round (about 400 s on; close up, most of its marks
// lie out of view), the message over the scene,
// one stretched picture, and no sky. The partial darkenings are seen over
// several seeds, shots and opacities, the full ring and the sky included.
const PictureCase kCases[] = {
    {"EarlyOverview", "--seconds 8", 3, 0},
    {"TiltedOrbit", "--seconds 0.5 --fast-forward 60 --shot 1", 3, 0},
    {"Tumble", "--seconds 0.5 --fast-forward 60 --shot 2", 7, 0},
    {"CarOrbit", "--seconds 0.5 --fast-forward 60 --shot 3", 11, 0},
    {"Mounted", "--seconds 0.5 --fast-forward 60 --shot 4", 3, 0},
    {"DriveBy", "--seconds 0.5 --fast-forward 60 --shot 5", 7, 0},
    {"FullRingOverview", "--seconds 0.5 --fast-forward 450 --shot 0", 7, 0, true},
    {"FullRingTumble", "--seconds 0.5 --fast-forward 450 --shot 2", 11, 0, true},
    {"FullRingCarOrbit", "--seconds 0.5 --fast-forward 450 --shot 3", 3, 0, true},
    {"FullRingMounted", "--seconds 0.5 --fast-forward 450 --shot 4", 5, 0, true},
    {"FullRingOverviewSeed1", "--seconds 0.5 --fast-forward 450 --shot 0", 1, 0, true},
    {"FullRingOverviewSeed2", "--seconds 0.5 --fast-forward 450 --shot 0", 2, 0, true},
    {"FullRingTumbleSeed6", "--seconds 0.5 --fast-forward 450 --shot 2", 6, 0, true},
    {"FullRingMountedSeed1", "--seconds 0.5 --fast-forward 450 --shot 4", 1, 0, true},
    {"FullRingMountedSeed4", "--seconds 0.5 --fast-forward 450 --shot 4", 4, 0, true},
    {"FullRingDriveBySeed2", "--seconds 0.5 --fast-forward 450 --shot 5", 2, 0, true},
    // a ring too small for the layer, its strips under the bodies that go
    // before the ground in these shots
    {"SmallRingMounted", "--seconds 0.5 --fast-forward 450 --shot 4 --skids 200", 5, 0},
    {"SmallRingMountedSeed1", "--seconds 0.5 --fast-forward 450 --shot 4 --skids 200", 1, 0},
    {"SmallRingMountedSeed6", "--seconds 0.5 --fast-forward 450 --shot 4 --skids 200", 6, 0},
    {"OpaqueMessage", "--seconds 0.5 --fast-forward 60 --shot 1 --message-alpha 100", 3, 0},
    {"HalfMessage", "--seconds 0.5 --fast-forward 60 --shot 1 --message-alpha 50", 3, kDarkened},
    {"FaintMessageMounted", "--seconds 0.5 --fast-forward 60 --shot 4 --message-alpha 20", 7, kDarkened},
    {"DarkMessageFullRing", "--seconds 0.5 --fast-forward 450 --shot 2 --message-alpha 85", 11, kDarkened, true},
    {"HalfMessageDriveBy", "--seconds 0.5 --fast-forward 60 --shot 5 --message-alpha 50 --no-sky", 5, kDarkened},
    {"MessageFadingIn", "--fast-forward 100 --seconds 1", 11, kDarkened, true},
    {"MessageFullyIn", "--fast-forward 100 --seconds 4", 7, 0},
    {"OneStretchedPicture", "--seconds 0.5 --fast-forward 60 --shot 2 --no-tile", 7, 0},
    {"HalfMessageStretchedPicture", "--seconds 0.5 --fast-forward 60 --shot 2 --no-tile --message-alpha 50", 7, kDarkened},
    {"NoSky", "--seconds 0.5 --fast-forward 60 --shot 1 --no-sky", 11, 0},
    {"LayerOverview", kLayerRing " --shot 0", 1, 0, true},
    {"LayerTumble", kLayerRing " --shot 2", 5, 0, true},
    {"LayerMountedSeed2", kLayerRing " --shot 4", 2, 0, true},
    {"LayerDriveBySeed7", kLayerRing " --shot 5", 7, 0, true},
    {"LayerDarkTumble", kLayerRing " --shot 2 --message-alpha 85", 11, 0, true},
    {"LayerOnePicture", kLayerRing " --shot 0 --no-tile", 3, 0, true},
};

DecodedPicture Decode(const std::string& path)
{
    DecodedPicture picture;
    std::string error;
    EXPECT_TRUE(DecodePictureFile(path.c_str(), nullptr, &picture, &error)) << path << ": " << error;
    return picture;
}

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name << " (" << c.options << ")"; }

class SameSeedPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SameSeedPictures, MatchTheReferenceDraw)
{
    const PictureCase& c = GetParam();
    TempDir dir;
    // a mark more than a pixel wide where the layer's copies are judged
    const std::string size = c.layer ? " --size 960x540" : " --size 320x180";
    const std::string run = size + " --seed " + std::to_string(c.seed) + " " + c.options;
    ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("drawn.png") + run), 0);
    ASSERT_EQ(RunTarvo(dir, "--render " + dir.File("reference.png") + run + " --reference-draw"), 0);

    const DecodedPicture drawn = Decode(dir.File("drawn.png"));
    const DecodedPicture reference = Decode(dir.File("reference.png"));
    ASSERT_EQ(drawn.width, reference.width);
    ASSERT_EQ(drawn.height, reference.height);
    ASSERT_EQ(drawn.pixels.size(), reference.pixels.size());
    if (c.layer) {
        const PictureDifference d = ComparePictures(drawn.pixels, reference.pixels, 3, kMarkLayerFarLevels);
        EXPECT_LE(d.mean, kMarkLayerMeanLevels);
        EXPECT_LE(d.farShare, kMarkLayerFarShare) << "by up to " << d.largest;
        EXPECT_NE(drawn.pixels, reference.pixels) << "drawn the same: no mark was in the layer";
        return;
    }
    size_t differing = 0;
    size_t beyond = 0;
    int largest = 0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) {
        const int d = std::abs(static_cast<int>(drawn.pixels[i]) - static_cast<int>(reference.pixels[i]));
        if (d != 0) ++differing;
        if (d > c.tolerance) ++beyond;
        if (d > largest) largest = d;
    }
    EXPECT_EQ(beyond, 0u) << differing << " channels differ, by up to " << largest;
    // rounding moves a channel now and then, not most of the picture
    EXPECT_LT(differing, drawn.pixels.size() / 2) << "largest difference " << largest;

    // a picture of something: the scene drew more than a few colours
    std::vector<bool> seen(1 << 15, false);
    int colours = 0;
    for (size_t i = 0; i + 2 < reference.pixels.size(); i += 3) {
        const int key = (reference.pixels[i] >> 3) << 10 | (reference.pixels[i + 1] >> 3) << 5 |
                        (reference.pixels[i + 2] >> 3);
        if (!seen[key]) ++colours;
        seen[key] = true;
    }
    EXPECT_GT(colours, 20);
}

INSTANTIATE_TEST_SUITE_P(Shots, SameSeedPictures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

}  // namespace
