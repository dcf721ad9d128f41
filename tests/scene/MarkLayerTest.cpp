// The mark layer: settled marks drawn once over the ground, the frame within
// the layer's tolerance of every mark drawn as a strip, and a ring going
// round: the fading never reaches a mark the layer shows, and the layer is
// rebuilt ahead of it without a frame leaving the tolerance.
#include "TwoScenes.h"

#include <cmath>
#include <string>

namespace {
// A ring of 1000 slots with 600 marks, and a layer for rings of that size.
class MarkLayerTest : public TwoScenesTest {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 256;
        TwoScenesSetUp(1000, 600);
    }

    void ExpectWithinTolerance(const std::pair<std::vector<unsigned char>, std::vector<unsigned char>>& frame,
                               const std::string& what)
    {
        const PictureDifference d = ComparePictures(frame.first, frame.second, 4, kMarkLayerFarLevels);
        EXPECT_LE(d.mean, kMarkLayerMeanLevels) << what;
        EXPECT_LE(d.farShare, kMarkLayerFarShare) << what << ", by up to " << d.largest;
    }
};
}  // namespace

TEST_F(MarkLayerTest, SettledMarksOnTheGroundAreDrawnOnceIntoTheLayer)
{
    const auto frame = Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    const uint8_t* holds = scene.markLayer.Holds();
    const MAINCLASS& world = *scene.world;
    int held = 0, onGround = 0, offGroundHeld = 0;
    for (int i = 0; i < 600; ++i) {
        bool inside = true;
        for (const SKIDPAIR& pair : world.skids[i].points)
            for (const VECTOR3D& p : {pair.left, pair.right})
                inside = inside && std::fabs(p.x) <= world.bounds.x && std::fabs(p.z) <= world.bounds.z;
        held += holds[i];
        onGround += inside ? 1 : 0;
        // a mark reaching past the ground's edge is drawn as a strip
        offGroundHeld += !inside && holds[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(held, scene.markLayer.marks());
    EXPECT_EQ(offGroundHeld, 0);
    EXPECT_GT(onGround, 300);
    EXPECT_EQ(held, onGround) << "every mark wholly on the ground, none near the fading";
    EXPECT_NE(frame.first, frame.second) << "drawn the same: the layer showed nothing";
    ExpectWithinTolerance(frame, "the frame with the layer");
    EXPECT_FALSE(reference.markLayer.shown()) << "the reference draw keeps every mark a strip";
}

TEST_F(MarkLayerTest, TheFadingNeverReachesAMarkTheLayerShows)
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
