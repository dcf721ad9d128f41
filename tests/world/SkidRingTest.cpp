// The skid-mark ring: handing out slots and the fading they start, growing a
// mark, the fading pass, the drawn strips, and a car starting and stopping
// marks from its slip angles.
#include "data/CarData.h"
#include "data/Models.h"
#include "support/GlTest.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A world holding only a ring sized as set-up sizes it for one car and no
// budget: 25 slots, fading 20 slots ahead.
std::unique_ptr<MAINCLASS> RingWorld(int slots = 25, int fadeAhead = 20)
{
    auto world = std::make_unique<MAINCLASS>();
    world->AllocateSkids(slots);
    world->fadeSkid = fadeAhead;
    world->carScale = 0.5f;
    world->boundsValid = true;
    return world;
}

VECTOR3D P(float x, float z) { return VECTOR3D{x, 0.01f, z}; }

TEST(SkidRing, SixthMarkStartsTheFadingOfTheFirstAndTheRingWraps)
{
    auto world = RingWorld();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world->NewSkid(), i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world->skids[i].fadeIndex, -1);
    // Marks 1 to 5 made slots 20 to 24 start fading, while still empty.
    EXPECT_EQ(world->skids[24].fadeIndex, 0);
    EXPECT_FALSE(world->skids[24].active);

    EXPECT_EQ(world->NewSkid(), 5);
    EXPECT_EQ(world->skids[0].fadeIndex, 0);
    EXPECT_TRUE(world->skids[5].active);

    for (int i = 6; i < 25; ++i) EXPECT_EQ(world->NewSkid(), i);
    // The 26th mark reuses slot 0, which shows nothing of its old mark.
    world->UpdateSkid(0, P(0, 0), P(1, 0), 0.7f, true);
    EXPECT_EQ(world->NewSkid(), 0);
    EXPECT_EQ(world->skids[0].count, -1);
    EXPECT_EQ(world->skids[0].fadeIndex, -1);
    EXPECT_TRUE(world->skids[0].active);
}

TEST(SkidRing, ARingWithoutItsTwoSlotsHandsOutNothingAndTouchesNothing)
{
    struct Case {
        const char* what;
        int slots;
        int fadeAhead;
    };
    const Case cases[] = {
        {"no ring at all", 0, 0},
        {"fading slot beyond the ring", 10, 20},
        {"fading slot before the ring", 10, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = RingWorld(c.slots, c.fadeAhead);
        const int slot = world->NewSkid();
        EXPECT_TRUE(slot < 0 || slot >= c.slots);
        EXPECT_EQ(world->nextSkid, 0);
        EXPECT_EQ(world->fadeSkid, c.fadeAhead);
        for (int i = 0; i < c.slots; ++i) {
            EXPECT_FALSE(world->skids[i].active);
            EXPECT_EQ(world->skids[i].fadeIndex, -1);
        }
        // What it handed out is ignored by the mark's growth.
        world->UpdateSkid(slot, P(0, 0), P(1, 0), 1.0f, true);
        for (int i = 0; i < c.slots; ++i) EXPECT_EQ(world->skids[i].count, -1);
    }
}

TEST(SkidRing, UpdatesGrowOverwriteAndStopAtAHundredPairs)
{
    auto world = RingWorld();
    const int slot = world->NewSkid();
    SKIDMARK& mark = world->skids[slot];

    // The first update creates pair 0 even without add, and pair 0 is transparent.
    world->UpdateSkid(slot, P(0, 0), P(1, 0), 0.8f, false);
    EXPECT_EQ(mark.count, 0);
    EXPECT_EQ(world->SkidAlpha(mark, 0), 0.0f);

    for (int i = 1; i <= 5; ++i) world->UpdateSkid(slot, P(0, i), P(1, i), 0.8f, true);
    EXPECT_EQ(mark.count, 5);
    world->UpdateSkid(slot, P(7, 7), P(8, 7), 0.3f, false);
    EXPECT_EQ(mark.count, 5);
    EXPECT_EQ(world->SkidPair(mark, 5).left.x, 7.0f);
    EXPECT_EQ(world->SkidAlpha(mark, 5), 0.3f);
    EXPECT_EQ(world->SkidPair(mark, 4).left.z, 4.0f);

    for (int i = 6; i < 150; ++i) world->UpdateSkid(slot, P(0, i), P(1, i), 0.8f, true);
    EXPECT_EQ(mark.count, 99);
    EXPECT_EQ(world->SkidPair(mark, 99).left.z, 99.0f);
    world->UpdateSkid(slot, P(5, 5), P(5, 5), 0.1f, false);
    EXPECT_EQ(world->SkidPair(mark, 99).left.x, 0.0f);

    // Slots outside the ring are ignored.
    world->UpdateSkid(-1, P(0, 0), P(1, 0), 1.0f, true);
    world->UpdateSkid(25, P(0, 0), P(1, 0), 1.0f, true);
}

// A large ring keeps twenty pairs a mark on average: once its store is full
// a mark stops growing, as a full mark does, and grows again when a slot
// handed out anew gives its pairs back.
TEST(SkidRing, AFullStoreStopsAMarkUntilAReusedSlotGivesItsPairsBack)
{
    auto world = RingWorld(30000, 100);
    ASSERT_EQ(world->numSkidChunks, 30000 * 5);
    int slot = 0;
    for (; slot < 30000; ++slot) {
        for (int j = 0; j < kSkidPairs; ++j) world->UpdateSkid(slot, P(0, j), P(1, j), 0.5f, true);
        if (world->skids[slot].count < kSkidPairs - 1) break;
    }
    ASSERT_EQ(slot, 6000) << "each full mark takes 25 chunks of 150000";
    const SKIDMARK& blocked = world->skids[slot];
    EXPECT_EQ(blocked.count, -1) << "no chunk left for its first pair";
    EXPECT_EQ(world->SkidPair(world->skids[5999], 99).left.z, 99.0f) << "the marks before it are whole";

    world->nextSkid = 0;
    ASSERT_EQ(world->NewSkid(), 0);  // slot 0 handed out anew: its 25 chunks come back
    for (int j = 0; j < 10; ++j) world->UpdateSkid(slot, P(2, j), P(3, j), 0.5f, true);
    EXPECT_EQ(blocked.count, 9);
    EXPECT_EQ(world->SkidPair(blocked, 9).left.x, 2.0f);
    EXPECT_EQ(world->SkidPair(blocked, 9).left.z, 9.0f);
}

TEST(SkidRing, FadingTakesOnePairPerFrameFromTheOldestAndSwitchesTheMarkOff)
{
    auto world = RingWorld();
    SKIDMARK& mark = world->skids[3];
    for (const float alpha : {0.0f, 1.5f, 0.5f, 0.9f}) world->UpdateSkid(3, P(0, 0), P(1, 0), alpha, true);
    ASSERT_EQ(mark.count, 3);
    mark.fadeIndex = 0;

    world->FadeSkids(0.2f);  // pair 0 goes below 0 at once
    EXPECT_EQ(mark.fadeIndex, 1);
    world->FadeSkids(0.2f);  // 1.5 - 2.0: done in one frame, but only one pair per frame
    EXPECT_EQ(mark.fadeIndex, 2);
    EXPECT_FLOAT_EQ(world->SkidAlpha(mark, 2), 0.5f);
    world->FadeSkids(0.02f);
    EXPECT_EQ(mark.fadeIndex, 2);
    EXPECT_FLOAT_EQ(world->SkidAlpha(mark, 2), 0.3f);
    world->FadeSkids(0.1f);
    // The fading reached the head pair, which never fades itself.
    EXPECT_FALSE(mark.active);
    EXPECT_EQ(mark.fadeIndex, 2);
    EXPECT_FLOAT_EQ(world->SkidAlpha(mark, 3), 0.9f);

    // An inactive slot chosen for fading is left alone.
    SKIDMARK& idle = world->skids[7];
    for (int j = 0; j < 2; ++j) world->UpdateSkid(7, P(0, 0), P(1, 0), 0.4f, true);
    idle.active = false;
    idle.fadeIndex = 1;
    world->FadeSkids(0.1f);
    EXPECT_FLOAT_EQ(world->SkidAlpha(idle, 1), 0.4f);
}

// The fading pass visits only the slots from nextSkid to fadeSkid: through
// the ring going round several times, marks of every length laid and let
// go, no fading mark ever lies outside them, and every mark set fading goes
// out before its slot comes round again.
TEST(SkidRing, FadingMarksLieOnlyWhereThePassLooks)
{
    auto world = RingWorld(40, 12);
    int outside = 0, stillOnWhenReused = 0;
    for (int request = 0; request < 400; ++request) {
        const int32_t slot = world->nextSkid;
        if (world->skids[slot].active && world->skids[slot].fadeIndex >= 0) ++stillOnWhenReused;
        ASSERT_EQ(world->NewSkid(), slot);
        const int pairs = 2 + request % 7;
        for (int p = 0; p < pairs; ++p) world->UpdateSkid(slot, P(0, p), P(1, p), 0.6f, true);
        for (int frame = 0; frame < 6; ++frame) {
            world->FadeSkids(0.04f);
            const int32_t window = world->FadingWindow();
            for (int32_t i = 0; i < world->numSkids; ++i) {
                const int32_t ahead = (i - world->nextSkid + world->numSkids) % world->numSkids;
                if (world->skids[i].active && world->skids[i].fadeIndex >= 0 && ahead >= window) ++outside;
            }
        }
    }
    EXPECT_EQ(world->FadingWindow(), 12);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(stillOnWhenReused, 0) << "a fading mark was not faded by the pass";
}

class SkidDrawTest : public GlTest {};

TEST_F(SkidDrawTest, ActiveMarksAreBlackStripsWithTheirPairsOpacity)
{
    auto world = RingWorld();
    const int slot = world->NewSkid();
    world->UpdateSkid(slot, P(-1, 0), P(1, 0), 0.5f, true);
    world->UpdateSkid(slot, P(-1, 2), P(1, 2), 0.5f, true);
    world->UpdateSkid(slot, P(-1, 4), P(1, 4), 0.75f, true);
    // An inactive slot with points is not drawn.
    world->skids[9].count = 2;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // look down onto the ground
    const auto prims = CaptureFeedback([&] { world->DrawSkids(CurrentView(), 0.0f); });
    ASSERT_EQ(prims.size(), 4u);  // a strip of three pairs: four triangles
    float maxAlpha = 0.0f;
    for (const auto& prim : prims) {
        for (const auto& v : prim.vertices) {
            EXPECT_EQ(v.r, 0.0f);
            EXPECT_EQ(v.g, 0.0f);
            EXPECT_EQ(v.b, 0.0f);
            maxAlpha = std::max(maxAlpha, v.a);
        }
    }
    EXPECT_FLOAT_EQ(maxAlpha, 0.75f);
    // The state the rest of the frame relies on is restored.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
}

// A driving car on a bare twelve-joint instance, its wheels where the fixture
// model has them.
struct SlidingCar {
    CARDATA type;
    ONECAR car;

    SlidingCar()
    {
        ONEMODEL* const model = new ONEMODEL;
        model->numJoints = kCarJointCount;
        model->joints = new SKEL_JOINT[kCarJointCount];
        model->dirty = new uint8_t[kCarJointCount]();
        const float wheels[4][3] = {{-1, 0.3f, -1.3f}, {1, 0.3f, -1.3f}, {-1, 0.3f, 1.3f}, {1, 0.3f, 1.3f}};
        for (int j = 0; j < 4; ++j) {
            model->joints[7 + j].absolute.SetTranslation(VECTOR3D{wheels[j][0], wheels[j][1], wheels[j][2]});
        }
        car.model = model;
        car.carData = &type;
        car.state = 0;
    }
};

TEST(SkidLaying, SlipThresholdsStartAndStopEachAxle)
{
    struct Case {
        const char* what;
        float front;
        float rear;
        bool frontHeldBefore;
        bool rearHeldBefore;
        bool frontHeldAfter;
        bool rearHeldAfter;
    };
    const Case cases[] = {
        {"0.3 front starts nothing", 0.3f, 0.0f, false, false, false, false},
        {"0.3 front keeps a mark going", 0.3f, 0.2f, true, true, true, true},
        {"0.6 front starts front marks", 0.6f, 0.0f, false, false, true, false},
        {"0.05 front stops them", 0.05f, 0.2f, true, true, false, true},
        {"0.4 rear starts rear marks", 0.4f, 0.4f, false, false, false, true},
        {"0.05 rear stops them", 0.4f, 0.05f, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = RingWorld(60, 20);
        SlidingCar sliding;
        ONECAR& car = sliding.car;
        if (c.frontHeldBefore) car.skid[0] = car.skid[1] = world->NewSkid();
        if (c.rearHeldBefore) car.skid[2] = car.skid[3] = world->NewSkid();
        car.frontSlipAngle = c.front;
        car.rearSlipAngle = -c.rear;
        car.LaySkids(0.01f, world.get());
        EXPECT_EQ(car.skid[0] >= 0, c.frontHeldAfter);
        EXPECT_EQ(car.skid[1] >= 0, c.frontHeldAfter);
        EXPECT_EQ(car.skid[2] >= 0, c.rearHeldAfter);
        EXPECT_EQ(car.skid[3] >= 0, c.rearHeldAfter);
        if (c.frontHeldAfter && !c.frontHeldBefore) {
            EXPECT_NE(car.skid[0], car.skid[1]);
        }
    }
}

TEST(SkidLaying, PairsLieAtTheWheelsSlantedAndAddedEvery75Milliseconds)
{
    auto world = RingWorld();
    SlidingCar sliding;
    ONECAR& car = sliding.car;
    car.position = VECTOR3D{10.0f, 0.0f, 4.0f};  // world (5, 0, 2)
    car.frontSlipAngle = 0.0f;
    car.rearSlipAngle = 0.5f;

    car.LaySkids(0.01f, world.get());  // starts the rear marks
    ASSERT_GE(car.skid[2], 0);
    EXPECT_EQ(car.skidTime, 0.0f);
    car.LaySkids(0.01f, world.get());  // skidTime below 0: a new pair
    const SKIDMARK& left = world->skids[car.skid[2]];
    ASSERT_EQ(left.count, 0);
    // Wheel 2 is joint 7 at (-1, 0.3, -1.3); the half-span is (0.15, 0, 0.1).
    const SKIDPAIR& first = world->SkidPair(left, 0);
    EXPECT_FLOAT_EQ(first.left.x, 5.0f - 1.0f - 0.15f);
    EXPECT_FLOAT_EQ(first.left.z, 2.0f - 1.3f - 0.1f);
    EXPECT_FLOAT_EQ(first.right.x, 5.0f - 1.0f + 0.15f);
    EXPECT_FLOAT_EQ(first.right.z, 2.0f - 1.3f + 0.1f);
    EXPECT_FLOAT_EQ(first.left.y, 0.01f);

    for (int frame = 0; frame < 7; ++frame) car.LaySkids(0.01f, world.get());
    EXPECT_EQ(left.count, 0);  // the head follows the wheel between pairs
    car.LaySkids(0.01f, world.get());
    EXPECT_EQ(left.count, 1);
    EXPECT_FLOAT_EQ(world->SkidAlpha(left, 1), 0.5f);
}

}  // namespace
