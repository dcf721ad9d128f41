// The autopilot: where destinations and entries fall, how the steering target
// and throttle follow the waypoint, and what a parked car does not do.
#include "data/CarData.h"
#include "world/Autopilot.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<MAINCLASS> GroundWorld(float bx, float bz, float carScale)
{
    auto world = std::make_unique<MAINCLASS>();
    world->bounds = VECTOR3D{bx, 0.0f, bz};
    world->boundsValid = true;
    world->carScale = carScale;
    return world;
}

TEST(RandomGroundPoint, TargetsCrowdTheMiddleAtHalfSize)
{
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    srand(7);
    for (int i = 0; i < 200000; ++i) {
        const VECTOR3D p = RandomGroundPoint(VECTOR3D{22.0f, 0.0f, 16.5f}, 0.5f);
        EXPECT_EQ(p.y, 0.0f);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    EXPECT_NEAR(minX, -9.9f, 1e-4);
    EXPECT_NEAR(maxX, 9.855f, 1e-4);
    EXPECT_NEAR(minZ, -7.425f, 1e-4);
    EXPECT_NEAR(maxZ, 7.38f, 1e-4);
}

TEST(RandomGroundPoint, FirstDrawGoesToZAndSecondToXScaledLeftToRight)
{
    // The 4:3 ground; at car scales 0.75 and 1.5 some points round apart by
    // one float step when 0.9 and the scale are multiplied together first.
    const VECTOR3D ground{22.0913906f, 0.0f, 16.5685425f};
    for (const float scale : {1.0f, 0.75f, 1.5f, 1.25f}) {
        SCOPED_TRACE(scale);
        for (unsigned seed = 1; seed <= 4000; ++seed) {
            srand(seed);
            const int r1 = rand();
            const int r2 = rand();
            srand(seed);
            const VECTOR3D p = RandomGroundPoint(ground, scale);
            ASSERT_EQ(p.x, static_cast<float>(((r2 % 441) / 10.0 - ground.x) * 0.9 * scale)) << "seed " << seed;
            ASSERT_EQ(p.z, static_cast<float>(((r1 % 331) / 10.0 - ground.z) * 0.9 * scale)) << "seed " << seed;
        }
    }
}

TEST(RandomGroundPoint, ADegenerateGroundGivesTheCentreAfterTheSameTwoDraws)
{
    const VECTOR3D grounds[] = {{0.04f, 0.0f, 10.0f}, {10.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 5.0f},
                                {NAN, 0.0f, 5.0f},    {5.0f, 0.0f, INFINITY}};
    for (const VECTOR3D& ground : grounds) {
        srand(5);
        rand();
        rand();
        const int third = rand();
        srand(5);
        const VECTOR3D p = RandomGroundPoint(ground, 0.5f);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(rand(), third);
    }
}

TEST(Reset, CarsEnterFiveToNineUnitsBeyondAnEdgeAndDropTheirMarks)
{
    auto world = GroundWorld(22.0f, 16.5f, 0.5f);
    world->AllocateSkids(4);
    int sides[4] = {0, 0, 0, 0};
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        srand(seed);
        ONECAR car;
        car.skid[1] = 2;
        world->skids[2].active = true;
        world->skids[2].count = 5;
        car.Reset(world.get());
        ASSERT_EQ(car.state, 0);
        const float x = car.position.x * 0.5f;
        const float z = car.position.z * 0.5f;
        const float beyondX = std::fabs(x) - 22.0f;
        const float beyondZ = std::fabs(z) - 16.5f;
        const bool acrossZ = beyondZ >= 5.0f - 1e-4f && beyondZ <= 9.0f + 1e-4f && std::fabs(x) <= 22.0f + 1e-4f;
        const bool acrossX = beyondX >= 5.0f - 1e-4f && beyondX <= 9.0f + 1e-4f && std::fabs(z) <= 16.5f + 1e-4f;
        ASSERT_TRUE(acrossZ || acrossX) << "seed " << seed << " at " << x << ", " << z;
        sides[(acrossZ ? 0 : 2) + ((acrossZ ? z : x) < 0.0f ? 1 : 0)] += 1;
        EXPECT_EQ(car.position.y, 0.0f);
        EXPECT_EQ(car.skid[1], -1);
        EXPECT_FALSE(world->skids[2].active);
        EXPECT_EQ(world->skids[2].count, -1);
        EXPECT_EQ(world->skids[2].fadeIndex, -1);
    }
    for (int side : sides) EXPECT_GT(side, 800);
}

TEST(DrawRanges, TargetsAndEntriesReachTheirEdgesOnAGroundOfTenths)
{
    // 0.35 and 0.45 are just below their decimal values as floats: the
    // ranges are counted in float, where twice ten times them rounds up to
    // 7 and 9 (8 and 10 with the 1 of an entry), not down.
    auto world = GroundWorld(0.35f, 0.45f, 1.0f);
    float targetX = -1.0f, targetZ = -1.0f, entryX = -1.0f, entryZ = -1.0f;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        srand(seed);
        ONECAR car;
        car.Reset(world.get());
        targetX = std::max(targetX, car.target.x);
        targetZ = std::max(targetZ, car.target.z);
        if (std::fabs(car.position.z) > 5.0f) entryX = std::max(entryX, car.position.x);
        if (std::fabs(car.position.x) > 5.0f) entryZ = std::max(entryZ, car.position.z);
    }
    EXPECT_NEAR(targetX, (0.6 - 0.35) * 0.9, 1e-6);  // b - 0.1
    EXPECT_NEAR(targetZ, (0.8 - 0.45) * 0.9, 1e-6);
    EXPECT_NEAR(entryX, 0.35f, 1e-6);  // b itself
    EXPECT_NEAR(entryZ, 0.45f, 1e-6);
}

// A driving car at the origin facing heading c, with a waypoint far away at heading a.
struct Steering {
    CARDATA type;
    ONECAR car;
    std::unique_ptr<MAINCLASS> world = GroundWorld(22.0f, 16.5f, 0.5f);

    Steering(float c, float a)
    {
        type.maxSteer = 200;
        type.maxThrottle = 100;
        type.steerSpeed = 10;
        car.carData = &type;
        car.state = 0;
        car.rotation.y = c;
        car.waypoint = VECTOR3D{static_cast<float>(200.0 * std::sin(a * kPi / 180.0)), 0.0f,
                                static_cast<float>(200.0 * std::cos(a * kPi / 180.0))};
    }
};

TEST(TurnToTarget, SmallErrorsSteerProportionallyAndLargeOnesAtFullLock)
{
    struct Case {
        float heading;
        float waypoint;
        float steer;
        float rotationAfter;
    };
    const Case cases[] = {
        {0.0f, 19.0f, 0.019f, 0.0f},   {0.0f, -19.0f, -0.019f, 0.0f}, {0.0f, 20.0f, 0.2f, 0.0f},
        {0.0f, -20.0f, -0.2f, 0.0f},   {30.0f, 45.0f, 0.015f, 30.0f}, {0.0f, 120.0f, 0.2f, 0.0f},
        // Across the +-180 seam: -170 becomes 190, and the short way is 20 degrees down.
        {-170.0f, 170.0f, -0.2f, 190.0f},
        {350.0f, 5.0f, 0.015f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heading << " toward " << c.waypoint);
        Steering s(c.heading, c.waypoint);
        s.car.TurnToTarget(10.0f, 0.0, s.world.get());
        EXPECT_NEAR(s.car.steerTarget, c.steer, 2e-4);
        EXPECT_NEAR(s.car.rotation.y, c.rotationAfter, 1e-4);
    }
}

TEST(TurnToTarget, ThrottleAlternatesWhileTheWaypointIsBehind)
{
    Steering s(0.0f, 180.0f);
    srand(3);
    float previous = -1.0f;
    for (int frame = 0; frame < 40; ++frame) {
        s.car.TurnToTarget(10.0f, 0.0, s.world.get());
        if (frame % 2 == 0) {
            EXPECT_EQ(s.car.throttle, 100.0f);
        } else {
            EXPECT_GE(s.car.throttle, 20.0f);
            EXPECT_LE(s.car.throttle, 85.0f);
        }
        EXPECT_NE(s.car.throttle, previous);
        previous = s.car.throttle;
    }

    // Ahead, the type's full throttle; a type below 60 never reduces it.
    Steering ahead(0.0f, 10.0f);
    ahead.car.throttle = 100.0f;
    ahead.car.TurnToTarget(10.0f, 0.0, ahead.world.get());
    EXPECT_EQ(ahead.car.throttle, 100.0f);
    Steering weak(0.0f, 180.0f);
    weak.type.maxThrottle = 59;
    for (int frame = 0; frame < 4; ++frame) {
        weak.car.TurnToTarget(10.0f, 0.0, weak.world.get());
        EXPECT_EQ(weak.car.throttle, 59.0f);
    }
}

TEST(TurnToTarget, ThrottleDrawFollowsCsRemainderForEveryDivisor)
{
    // maxThrottle, and the divisor n(maxThrottle x 0.666) it draws with.
    const struct {
        int maxThrottle;
        int divisor;
    } cases[] = {{100, 66}, {-100, -66}, {-3000, -1998}, {-2, -1}, {-1, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxThrottle);
        Steering s(0.0f, 180.0f);
        s.type.maxThrottle = c.maxThrottle;
        s.car.throttle = 1000.0f;  // above every threshold: the draw is made
        srand(17);
        const int r = rand();
        const int next = rand();
        srand(17);
        s.car.TurnToTarget(10.0f, 0.0, s.world.get());
        // The language's own remainder, which is C's; a divisor of 0 draws and gives 0.
        EXPECT_EQ(s.car.throttle, static_cast<float>((c.divisor != 0 ? r % c.divisor : 0) + 20));
        EXPECT_EQ(rand(), next) << "exactly one draw";
    }
}

TEST(AutoDrive, AParkedCarOnlyWaitsForItsEntry)
{
    Steering s(0.0f, 90.0f);
    s.car.state = -1;
    s.car.steerAngle = 0.1f;
    s.car.brake = 30.0f;
    s.car.brakeTime = 0.05f;
    s.world->boundsValid = false;
    srand(1);
    for (int frame = 0; frame < 200; ++frame) s.car.AutoDrive(0.02f, s.world.get());
    EXPECT_EQ(s.car.state, -1);  // no entry before the ground is measured
    EXPECT_EQ(s.car.steerAngle, 0.1f);
    EXPECT_EQ(s.car.throttle, 0.0f);
    EXPECT_EQ(s.car.brake, 0.0f);  // the brake is released all the same

    s.world->boundsValid = true;
    int frames = 0;
    while (s.car.state == -1 && frames < 1000) {
        s.car.AutoDrive(0.02f, s.world.get());
        ++frames;
    }
    EXPECT_EQ(s.car.state, 0);
    EXPECT_EQ(s.car.steerAngle, 0.1f);  // the entry frame does nothing more
}

TEST(AutoDrive, ReachingTheWaypointDrawsANewDestinationAndTime)
{
    Steering s(0.0f, 0.0f);
    s.car.waypoint = VECTOR3D{3.0f, 0.0f, 4.0f};  // 5 car units away: reached
    s.car.targetTime = 50.0f;
    srand(9);
    s.car.AutoDrive(0.02f, s.world.get());
    EXPECT_GE(s.car.targetTime, 20.0f);
    EXPECT_LT(s.car.targetTime, 80.0f);
    EXPECT_LE(std::fabs(s.car.target.x), 9.9f);
    EXPECT_LE(std::fabs(s.car.target.z), 7.425f);
    // The steering moved toward its target by dt x steerSpeed of the gap.
    EXPECT_NEAR(s.car.steerAngle, s.car.steerTarget * 0.2f, 1e-6);
}

TEST(AutoDrive, TheBrakeStaysOffOnceItsTimeIsUp)
{
    Steering s(0.0f, 0.0f);
    s.car.brake = 40.0f;
    s.car.brakeTime = 0.03f;
    s.car.AutoDrive(0.02f, s.world.get());
    EXPECT_EQ(s.car.brake, 40.0f);
    for (int frame = 0; frame < 5; ++frame) {
        s.car.AutoDrive(0.02f, s.world.get());
        EXPECT_EQ(s.car.brake, 0.0f);
    }
}

}  // namespace
