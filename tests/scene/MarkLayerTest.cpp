// The mark layer: settled marks painted once into copies of the ground's
// tiles, each copy the picture texel for texel away from its marks, the
// frame within the layer's tolerance of every mark drawn as a strip, and a
// ring going round: the fading never reaches a mark the layer shows, and the
// layer is rebuilt ahead of it without a frame leaving the tolerance, while
// the camera director cuts from the overview to closer shots.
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
        scene.markLayer.pairsWorthACopy = 1;
        TwoScenesSetUp(1000, 600, GetParam());
    }
};

// The same on a tiled ground only.
class TilesBesideThePictureTest : public TwoScenesTest {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 256;
        scene.markLayer.pairsWorthACopy = 1;
        TwoScenesSetUp(1000, 600, true);
    }
};

// A ring with no marks but those a test lays, on one picture, and a layer
// for a single mark.
class PaintedCopyTest : public TwoScenesTest {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 1;
        TwoScenesSetUp(1000, 0, false);
    }
    // The texture's texels, as rows of RGB.
    static std::vector<unsigned char> Texels(GLuint texture)
    {
        std::vector<unsigned char> rgb(kGroundSide * kGroundSide * 3);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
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
// those reaching past the central picture onto the tiles beside it, on a
// single picture only those on it, the others drawn as strips.
TEST_P(MarkLayerTest, SettledMarksWithGroundUnderThemAreDrawnOnceIntoTheLayer)
{
    const bool tiled = GetParam();
    const auto frame = Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    const uint8_t* holds = scene.markLayer.Holds();
    const MAINCLASS& world = *scene.world;
    const float reach = tiled ? 2.0f * MarkLayer::kReach + 1.0f : 1.0f;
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
    EXPECT_NE(scene.markLayer.PaintedTile(0, 0), 0u);
    EXPECT_EQ(scene.markLayer.PaintedTile(1, 0) != 0, tiled) << "the tile beside the picture";
    EXPECT_EQ(scene.markLayer.PaintedTile(-1, 0), 0u) << "a tile no mark crosses";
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

// Marks on the tile beside the central picture are painted into its copy and
// shown there: as a tilted orbit goes round, every frame that shows them
// (where the two draws differ at all) is within the tolerance.
TEST_F(TilesBesideThePictureTest, MarksOnThemAreShownByTheirCopies)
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
    EXPECT_NE(scene.markLayer.PaintedTile(1, 0), 0u);
    EXPECT_EQ(scene.markLayer.PaintedTile(0, 0), 0u) << "the central picture has no mark left";
    int framesShowingThem = 0;
    for (int frame = 0; frame < 700; ++frame) {
        const auto pictures = Frame();
        if (frame % 10 != 0 || pictures.first == pictures.second) continue;
        ++framesShowingThem;
        ExpectWithinTolerance(pictures, "frame " + std::to_string(frame));
    }
    EXPECT_GT(framesShowingThem, 5) << "no shot looked at the tile beside the picture";
}

// One mark in a corner of the central picture (-x, +z, where the picture's
// first rows lie): its painted copy is the picture texel for texel outside
// the mark's rectangle, and darker only inside it.
// The texels of the copy and of the picture that differ, in three counts:
// outside the rectangle x0..x1 by z0..z1 (half-extents) with a texel's
// margin, darker inside it, and brighter anywhere.
struct CopyDifference {
    int changedOutside = 0;
    int darker = 0;
    int brighter = 0;
};

CopyDifference Compare(const std::vector<unsigned char>& picture, const std::vector<unsigned char>& painted,
                       float x0, float x1, float z0, float z1)
{
    CopyDifference d;
    const float texel = 2.0f / kGroundSide;
    for (int row = 0; row < kGroundSide; ++row) {
        for (int column = 0; column < kGroundSide; ++column) {
            // the texel's centre on the ground, as the ground's quad lays the picture
            const float x = -1.0f + 2.0f * (static_cast<float>(column) + 0.5f) / kGroundSide;
            const float z = 1.0f - 2.0f * (static_cast<float>(row) + 0.5f) / kGroundSide;
            const bool near = x > x0 - texel && x < x1 + texel && z > z0 - texel && z < z1 + texel;
            for (int c = 0; c < 3; ++c) {
                const size_t k = static_cast<size_t>((row * kGroundSide + column) * 3 + c);
                d.brighter += painted[k] > picture[k] ? 1 : 0;
                d.changedOutside += !near && painted[k] != picture[k] ? 1 : 0;
                d.darker += near && painted[k] < picture[k] ? 1 : 0;
            }
        }
    }
    return d;
}

// One mark in a corner of the central picture (-x, +z, where the picture's
// first rows lie): its painted copy is the picture texel for texel outside
// the mark's rectangle, and darker only inside it; given a new picture, the
// layer paints its copy from that.
TEST_F(PaintedCopyTest, IsThePictureTexelForTexelAwayFromItsMarks)
{
    MAINCLASS& world = *scene.world;
    const float bx = world.bounds.x, bz = world.bounds.z;
    for (int j = 0; j <= 2; ++j) {
        const float x = (-0.9f + 0.2f * static_cast<float>(j)) * bx;
        world.UpdateSkid(500, {x, 0.01f, 0.5f * bz}, {x, 0.01f, 0.9f * bz}, 0.8f, true);
    }
    // the mark well behind the newest and ahead of the fading
    world.fadeSkid = 0;
    world.nextSkid = 501;
    for (const bool newPicture : {false, true}) {
        if (newPicture) {
            std::vector<unsigned char> rgb(kGroundSide * kGroundSide * 3, 90);
            for (size_t k = 0; k < rgb.size(); k += 7) rgb[k] = 200;
            glBindTexture(GL_TEXTURE_2D, ground);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kGroundSide, kGroundSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         rgb.data());
            scene.SetGround(ground, true);
        }
        Frame();
        ASSERT_TRUE(scene.markLayer.shown());
        const GLuint copy = scene.markLayer.PaintedTile(0, 0);
        ASSERT_NE(copy, 0u);
        const CopyDifference d = Compare(Texels(ground), Texels(copy), -0.9f, -0.5f, 0.5f, 0.9f);
        EXPECT_EQ(d.changedOutside, 0) << (newPicture ? "the new picture" : "the first");
        EXPECT_EQ(d.brighter, 0);
        EXPECT_GT(d.darker, 3 * 400) << "the mark covers some 1300 texels";
    }
}

// A tiled ground whose picture (1024 x 2048) leaves copies for five of the
// nine tiles within the layer's memory bound; every tile's copy pays.
class TileChoiceTest : public TwoScenesTest {
protected:
    void SetUp() override
    {
        scene.markLayer.marksWorthALayer = 1;
        scene.markLayer.pairsWorthACopy = 1;
        TwoScenesSetUp(1000, 0, true);
        constexpr int kWide = 1024, kTall = 2048;
        const std::vector<unsigned char> rgb(static_cast<size_t>(kWide) * kTall * 3, 150);
        glBindTexture(GL_TEXTURE_2D, ground);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kWide, kTall, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        scene.SetGround(ground, true);
    }
    // A mark of three pairs in the middle of tile (i, j) of the ground.
    void MarkOnTile(int32_t slot, int i, int j)
    {
        MAINCLASS& world = *scene.world;
        const float x = 2.0f * world.bounds.x * static_cast<float>(i);
        const float z = 2.0f * world.bounds.z * static_cast<float>(j);
        for (int k = 0; k <= 2; ++k) {
            const float along = x + world.bounds.x * (0.3f * static_cast<float>(k) - 0.3f);
            world.UpdateSkid(slot, {along, 0.01f, z - 0.2f * world.bounds.z},
                             {along, 0.01f, z + 0.2f * world.bounds.z}, 0.8f, true);
        }
    }
};

// One mark on each tile around the centre, three on a corner and one on the
// centre: the corner, where the most pairs lie, has a copy before the tiles
// beside the picture, five copies a side at most, and the marks on the
// tiles left without one stay strips.
TEST_F(TileChoiceTest, TheTilesMostMarksCrossGetCopiesWithinTheBound)
{
    int32_t slot = 500;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) MarkOnTile(slot++, i, j);
    for (int k = 0; k < 2; ++k) MarkOnTile(slot++, 1, 1);
    scene.world->fadeSkid = 0;
    scene.world->nextSkid = slot;
    Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    EXPECT_NE(scene.markLayer.PaintedTile(0, 0), 0u);
    EXPECT_NE(scene.markLayer.PaintedTile(1, 1), 0u) << "the corner with the most pairs";
    int painted = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) painted += scene.markLayer.PaintedTile(i, j) != 0 ? 1 : 0;
    EXPECT_EQ(painted, 5);
    EXPECT_EQ(scene.markLayer.marks(), 5 + 2) << "one mark on each painted tile, three on the corner";
    EXPECT_LE(scene.markLayer.Bytes(), int64_t{80} << 20);
}

// A tile whose marks hold fewer pairs than a copy is worth keeps them as
// strips, and takes a copy once enough of them lie there.
TEST_F(TileChoiceTest, ATileBesideThePictureHasACopyOnlyWhereItPays)
{
    scene.markLayer.pairsWorthACopy = 15;  // five marks of three pairs
    int32_t slot = 500;
    MarkOnTile(slot++, 0, 0);
    for (int k = 0; k < 4; ++k) MarkOnTile(slot++, -1, 0);
    for (int k = 0; k < 6; ++k) MarkOnTile(slot++, 0, 1);
    scene.world->fadeSkid = 0;
    scene.world->nextSkid = slot;
    Frame();
    ASSERT_TRUE(scene.markLayer.shown());
    EXPECT_EQ(scene.markLayer.PaintedTile(-1, 0), 0u) << "12 pairs";
    EXPECT_NE(scene.markLayer.PaintedTile(0, 1), 0u) << "18 pairs";
    EXPECT_EQ(scene.markLayer.marks(), 1 + 6);
}

INSTANTIATE_TEST_SUITE_P(Ground, MarkLayerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Tiled" : "OnePicture";
                         });
