// The mark layer: settled marks drawn once into the ground, the frame within
// the layer's tolerance of every mark drawn as a strip, and a ring going
// round: the fading never reaches a mark the layer shows, and the layer is
// rebuilt ahead of it without a frame leaving the tolerance, while the
// camera director cuts from the overview to closer shots.
#include "TwoScenes.h"

#include <cmath>
#include <string>

namespace {
void ExpectWithinTolerance(const std::pair<std::vector<unsigned char>, std::vector<unsigned char>>& frame,
                           const std::string& what)
{
    const PictureDifference d = ComparePictures(frame.first, frame.second, 4, kMarkLayerFarLevels);
    EXPECT_LE(d.mean, kMarkLayerMeanLevels) << what;
    EXPECT_LE(d.farShare, kMarkLayerFarShare) << what << ", by up to " << d.largest;
}

// A ring of 1000 slots with 600 marks, and a layer for rings of that size;
// the ground tiled, or one picture.
class MarkLayerTest : public TwoScenesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 256;
        TwoScenesSetUp(1000, 600, GetParam());
    }
};

// The same on a tiled ground only.
class CoarseLevelTest : public TwoScenesTest {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 256;
        TwoScenesSetUp(1000, 600, true);
    }
};

bool Within(const MAINCLASS& world, const SKIDMARK& mark, float hx, float hz)
{
    bool inside = true;
    world.ForEachSkidPair(mark, [&](const SKIDPAIR& pair, float) {
        for (const VECTOR3D& p : {pair.left, pair.right})
            inside = inside && std::fabs(p.x) <= hx && std::fabs(p.z) <= hz;
    });
    return inside;
}
}  // namespace

// Every settled mark with ground under it is held: on a tiled ground also
// those reaching past the central picture (the coarse level), on a single
// picture only those on it, the others drawn as strips.
TEST_P(MarkLayerTest, SettledMarksWithGroundUnderThemAreDrawnOnceIntoTheLayer)
{
    const bool tiled = GetParam();
    const auto frame = Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    const uint8_t* holds = scene.markLayer.Holds();
    const MAINCLASS& world = *scene.world;
    const float reach = tiled ? MarkLayer::kCoarseReach : 1.0f;
    int held = 0, onPicture = 0, inReach = 0, wronglyHeld = 0;
    for (int i = 0; i < 600; ++i) {
        const bool inside = Within(world, world.skids[i], reach * world.bounds.x, reach * world.bounds.z);
        held += holds[i];
        inReach += inside ? 1 : 0;
        onPicture += Within(world, world.skids[i], world.bounds.x, world.bounds.z) ? 1 : 0;
        wronglyHeld += !inside && holds[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(held, scene.markLayer.marks());
    EXPECT_EQ(wronglyHeld, 0);
    EXPECT_GT(onPicture, 300);
    EXPECT_LT(onPicture, 600) << "no mark reaches past the central picture";
    EXPECT_EQ(held, inReach) << "every mark with ground under it, none near the fading";
    EXPECT_EQ(scene.markLayer.LevelShown(MarkLayer::Level::Coarse), tiled);
    EXPECT_NE(frame.first, frame.second) << "drawn the same: the layer showed nothing";
    ExpectWithinTolerance(frame, "the frame with the layer");
    EXPECT_FALSE(reference.markLayer.shown()) << "the reference draw keeps every mark a strip";
}

TEST_P(MarkLayerTest, TheFadingNeverReachesAMarkTheLayerShows)
{
    Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    const uint32_t firstVersion = scene.markLayer.version();
    int framesShown = 0, fadingInLayer = 0;
    // a request a frame, twice round the marks: each makes one mark fade
    for (int frame = 0; frame < 1200; ++frame) {
        for (SSMAIN* s : {&scene, &reference}) s->world->NewSkid();
        const auto pictures = Frame();
        if (!scene.markLayer.shown()) continue;
        ++framesShown;
        const MAINCLASS& world = *scene.world;
        for (int i = 0; i < world.numSkids; ++i)
            if (world.skids[i].active && world.skids[i].fadeIndex >= 0 && scene.markLayer.Holds()[i] != 0)
                ++fadingInLayer;
        if (frame % 50 == 0) ExpectWithinTolerance(pictures, "frame " + std::to_string(frame));
    }
    EXPECT_EQ(fadingInLayer, 0);
    EXPECT_NE(scene.markLayer.version(), firstVersion);
    // the ring's handed-out slots hold no triangles: the marks run out, and
    // the layer goes once fewer than it pays for are left
    EXPECT_GT(framesShown, 300) << "the layer was let go instead of being rebuilt ahead of the fading";
}

// Marks on the tile beside the central picture are held by the coarse level
// and shown there: as a tilted orbit goes round, every frame that shows them
// (where the two draws differ at all) is within the tolerance.
TEST_F(CoarseLevelTest, MarksBesideThePictureAreShownByIt)
{
    for (SSMAIN* s : {&scene, &reference}) {
        s->world->nextSkid = 0;
        s->world->fadeSkid = 20;
        for (int i = 0; i < 600; ++i) s->world->NewSkid();  // the centre's marks gone
        LayMarks(s->world, 480, 2.05f);  // those reaching past three half-extents stay strips
        std::srand(7);  // the shot's spin drawn alike for both
        s->world->camera.HoldShot(s->world, 1);
    }
    Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    EXPECT_TRUE(scene.markLayer.LevelShown(MarkLayer::Level::Coarse));
    EXPECT_FALSE(scene.markLayer.LevelShown(MarkLayer::Level::Fine));
    int framesShowingThem = 0;
    for (int frame = 0; frame < 700; ++frame) {
        const auto pictures = Frame();
        if (frame % 10 != 0 || pictures.first == pictures.second) continue;
        ++framesShowingThem;
        ExpectWithinTolerance(pictures, "frame " + std::to_string(frame));
    }
    EXPECT_GT(framesShowingThem, 5) << "no shot looked at the tile beside the picture";
}

INSTANTIATE_TEST_SUITE_P(Ground, MarkLayerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Tiled" : "OnePicture";
                         });
