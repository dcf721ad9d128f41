// The camera director against a small hand-built world: the first overview,
// the shot clock, each shot's targets from its random draws, the mounted
// camera, the mirrored eye target and what the camera does while no car can
// be followed.
#include "data/CarData.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "maths/ViewMatrices.h"
#include "world/Camera.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {
constexpr int kJoints = 3;

// Two cars of one type whose model instances have a few joints. The fixture
// owns every part and detaches them before the records' destructors run.
struct Fleet {
    MAINCLASS world;
    CARDATA type;
    ONEMODEL prototype;
    ONEMODEL instances[2];
    SKEL_JOINT joints[2][kJoints];
    ONECAR cars[2];

    Fleet()
    {
        prototype.boxMax[0] = 1.0f;
        prototype.boxMax[1] = 1.2f;
        prototype.boxMax[2] = 2.0f;
        prototype.boxMin[0] = -1.0f;
        prototype.boxMin[1] = 0.0f;
        prototype.boxMin[2] = -2.5f;
        type.model = &prototype;
        for (int i = 0; i < 2; ++i) {
            instances[i].numJoints = kJoints;
            instances[i].joints = joints[i];
            // the body joint, last of all, pitches; the others must not count
            joints[i][0].absolute = MatrixFromAngle({0, 0, 45});
            joints[i][kJoints - 1].absolute = MatrixFromAngle({20, 0, 0});
            cars[i].model = &instances[i];
            cars[i].carData = &type;
            cars[i].state = 0;
        }
        cars[0].position = {10, 0, 4};
        cars[0].matrix = MatrixFromAngle({0, 30, 0});
        cars[1].position = {-6, 0, -8};
        world.cars = cars;
        world.numCars = 2;
        world.carScale = 0.5f;
    }
    ~Fleet()
    {
        for (ONECAR& car : cars) {
            car.model = nullptr;
            car.carData = nullptr;
        }
        for (ONEMODEL& instance : instances) {
            instance.joints = nullptr;
            instance.numJoints = 0;
        }
        type.model = nullptr;
        world.cars = nullptr;
        world.numCars = 0;
    }
};

// A seed after which the first rand() % n is value.
unsigned SeedDrawingFirst(int n, int value)
{
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % n == value) return seed;
    }
}

// A seed after which the draws rand() % n come out as listed; -1 takes any value.
unsigned SeedDrawing(std::initializer_list<std::pair<int, int>> draws)
{
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        bool all = true;
        for (const auto& [n, value] : draws) {
            const int got = std::rand() % n;
            if (value != -1 && got != value) all = false;
        }
        if (all) return seed;
    }
}

// The draws rand() % n that follow seed, replayed in order.
struct Replay {
    explicit Replay(unsigned seed) { std::srand(seed); }
    int operator()(int n) const { return std::rand() % n; }
};

// A camera one frame away from its first change of shot, seeded so that the
// change picks mode.
CAMERA ReadyToPick(int mode)
{
    CAMERA camera;
    camera.modeTime = 0.01f;
    std::srand(SeedDrawingFirst(6, mode));
    return camera;
}

void ExpectNear(VECTOR3D got, VECTOR3D want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void ExpectOverview(const CAMERA& camera)
{
    EXPECT_EQ(camera.mode, 0);
    EXPECT_TRUE(CompareVectors(camera.eyeTarget, {0, 40, 0}));
    EXPECT_TRUE(CompareVectors(camera.lookTarget, {0, 0, 0}));
    EXPECT_TRUE(CompareVectors(camera.upTarget, {0, 0, -1}));
    EXPECT_EQ(camera.rateTarget, 2.0f);
}

class CameraTest : public ::testing::Test {};  // the camera needs no OpenGL
}  // namespace

TEST_F(CameraTest, FirstFrameLooksStraightDownOnTheGround)
{
    const MATRIX want = LookAtMatrix({0, 40, 0}, {0, 0, 0}, {0, 0, -1});
    Fleet fleet;
    for (const double dt : {0.016, 1.0, 14.9}) {
        for (MAINCLASS* world : {static_cast<MAINCLASS*>(nullptr), &fleet.world}) {
            CAMERA camera;
            camera.Move(world, dt);
            const MATRIX got = camera.ViewMatrix();
            for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << "dt " << dt << ", element " << i;
            EXPECT_EQ(camera.mode, 0);
            EXPECT_FLOAT_EQ(camera.modeTime, static_cast<float>(15.0 - dt));
        }
    }
}

TEST_F(CameraTest, ShotClockAlternatesOverviewAndOtherShots)
{
    Fleet fleet;
    // the cars enter half a minute in: until then no car can be followed
    fleet.cars[0].state = -1;
    fleet.cars[1].state = -1;
    std::srand(12345);
    CAMERA camera;
    constexpr double kDt = 0.25;
    double now = 0.0;
    double shotStart = 0.0;
    int shots = 0;
    bool seen[6] = {};
    for (int frame = 0; frame < 40000; ++frame) {
        if (frame == 120) fleet.cars[0].state = fleet.cars[1].state = 0;
        const int before = camera.mode;
        const float timeBefore = camera.modeTime;
        camera.Move(&fleet.world, kDt);
        now += kDt;
        if (timeBefore - kDt >= 0.0) {
            ASSERT_EQ(camera.mode, before);
            continue;
        }
        // a change of shot: the rate starts again from zero
        EXPECT_FLOAT_EQ(camera.rate, static_cast<float>(camera.rateTarget * kDt));
        const double lasted = now - shotStart;
        if (shots == 0) {
            EXPECT_DOUBLE_EQ(lasted, 15.25);
        }
        shotStart = now;
        ++shots;
        if (before != 0) {
            EXPECT_EQ(camera.mode, 0);
            EXPECT_GE(camera.modeTime, 20.0f);
            EXPECT_LE(camera.modeTime, 29.0f);
        } else {
            EXPECT_GE(camera.modeTime, 20.0f);
            EXPECT_LE(camera.modeTime, 39.0f);
        }
        if (camera.mode >= 3) {
            ASSERT_LT(camera.followCar, 2);
            EXPECT_EQ(fleet.cars[camera.followCar].state, 0) << "following a parked car at " << now;
        }
        seen[camera.mode] = true;
    }
    for (int mode = 0; mode < 6; ++mode) EXPECT_TRUE(seen[mode]) << "mode " << mode << " never ran";
}

TEST_F(CameraTest, LeavingACarOrbitRestartsTheOverview)
{
    Fleet fleet;
    CAMERA camera = ReadyToPick(3);
    camera.Move(&fleet.world, 0.02);
    ASSERT_EQ(camera.mode, 3);
    EXPECT_EQ(camera.rateTarget, 10.0f);
    for (int i = 0; i < 100; ++i) camera.Move(&fleet.world, 0.02);
    const VECTOR3D eye = camera.eyePos;

    camera.modeTime = 0.01f;
    camera.Move(&fleet.world, 0.02);
    ExpectOverview(camera);
    EXPECT_GE(camera.modeTime, 20.0f);
    EXPECT_LE(camera.modeTime, 29.0f);
    EXPECT_FLOAT_EQ(camera.rate, 0.04f);
    EXPECT_FLOAT_EQ(camera.snapTime, 4.98f);
    // the first frame of the new shot hardly moves the eye
    ExpectNear(camera.eyePos, eye, 0.1f);
}

TEST_F(CameraTest, MountedCameraRidesOnTheBodyJoint)
{
    Fleet fleet;
    for (const bool withJoints : {true, false}) {
        SCOPED_TRACE(withJoints ? "with joints" : "without joints");
        if (!withJoints) {
            fleet.instances[0].numJoints = fleet.instances[1].numJoints = 0;
            fleet.instances[0].joints = fleet.instances[1].joints = nullptr;
        }
        CAMERA camera = ReadyToPick(4);
        camera.Move(&fleet.world, 0.02);
        ASSERT_EQ(camera.mode, 4);
        for (int frame = 0; frame < 3; ++frame) {
            const ONECAR& car = fleet.cars[camera.followCar];
            const MATRIX joint = withJoints ? fleet.joints[camera.followCar][kJoints - 1].absolute : MATRIX();
            const MATRIX body = MultiplyMatrix(car.matrix, joint);
            const VECTOR3D at = {car.position.x * 0.5f, car.position.y * 0.5f, car.position.z * 0.5f};

            ASSERT_GE(camera.eyeTarget.y, 0.0f);
            EXPECT_TRUE(CompareVectors(camera.eyePos, camera.eyeTarget));
            EXPECT_TRUE(CompareVectors(camera.lookPos, camera.lookTarget));
            EXPECT_TRUE(CompareVectors(camera.upVector, camera.upTarget));
            ExpectNear(camera.upVector, MatrixRotatePoint(body, {0, 1, 0}));
            ExpectNear(camera.eyePos, AddVectors(at, MatrixRotatePoint(body, camera.offset)));
            const VECTOR3D ahead = MatrixRotatePoint(body, camera.lookOffset);
            ExpectNear(camera.lookPos, AddVectors(at, {ahead.x * 3.75f, ahead.y * 3.75f, ahead.z * 3.75f}));

            fleet.cars[camera.followCar].position.z += 1.0f;  // the car drives on
            camera.Move(&fleet.world, 0.02);
        }
    }
}

TEST_F(CameraTest, EyeTargetBelowTheGroundIsApproachedAsItsMirrorImage)
{
    CAMERA camera;
    camera.modeTime = 100.0f;
    camera.snapTime = 100.0f;
    camera.eyePos = {0, 0, 0};
    camera.eyeTarget = {-4, -10, 6};
    camera.rate = 1.0f;
    camera.rateTarget = 1.0f;
    camera.Move(nullptr, 0.5);
    ExpectNear(camera.eyePos, {-2, 5, 3});
    // with dt times rate equal to 1 the eye lands on the mirror image
    camera.rate = camera.rateTarget = 2.0f;
    camera.Move(nullptr, 0.5);
    ExpectNear(camera.eyePos, {-4, 10, 6});
}

TEST_F(CameraTest, OrbitTiltsTheOverviewEyeAndCirclesTheVerticalAxis)
{
    CAMERA camera = ReadyToPick(1);
    camera.Move(nullptr, 0.02);
    ASSERT_EQ(camera.mode, 1);
    EXPECT_EQ(camera.spin.x, 0.0f);
    EXPECT_EQ(camera.spin.z, 0.0f);
    const float tilt = static_cast<float>(std::acos(camera.eyeTarget.y / 40.0) * 180.0 / 3.141592653589793);
    EXPECT_GE(tilt, 19.99f);
    EXPECT_LE(tilt, 79.01f);
    const float height = camera.eyeTarget.y;
    for (int i = 0; i < 50; ++i) camera.Move(nullptr, 0.02);
    EXPECT_NEAR(camera.eyeTarget.y, height, 1e-3f);
    EXPECT_NEAR(VectorLength(camera.eyeTarget), 40.0, 1e-3);
}

TEST_F(CameraTest, CarShotsWithoutAFollowableCarStayOnTheOverview)
{
    Fleet parked;
    parked.cars[0].state = parked.cars[1].state = -1;
    Fleet noCars;
    noCars.world.numCars = 0;
    for (const int mode : {3, 4, 5}) {
        for (MAINCLASS* world : {static_cast<MAINCLASS*>(nullptr), &noCars.world, &parked.world}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (world == nullptr ? ", no world" : ""));
            CAMERA camera = ReadyToPick(mode);
            camera.Move(world, 0.02);
            ExpectOverview(camera);
            EXPECT_GE(camera.modeTime, 20.0f);
            EXPECT_LE(camera.modeTime, 39.0f);
            EXPECT_FLOAT_EQ(camera.snapTime, 4.98f);
        }
    }

    // the drive-by follows the car chosen last, which must be on stage
    Fleet half;
    half.cars[0].state = -1;
    for (const int follow : {0, 1}) {
        CAMERA camera = ReadyToPick(5);
        camera.followCar = follow;
        camera.Move(&half.world, 0.02);
        EXPECT_EQ(camera.mode, follow == 1 ? 5 : 0);
    }
}

TEST_F(CameraTest, FallingBackKeepsTheOrderOfDraws)
{
    // a car orbit without cars still makes its six angle draws, then no car draw
    const unsigned seed = SeedDrawingFirst(6, 3);
    std::srand(seed);
    int expected = 0;
    for (int i = 0; i < 9; ++i) expected = std::rand();
    CAMERA camera = ReadyToPick(3);
    camera.Move(nullptr, 0.02);
    EXPECT_EQ(std::rand(), expected);

    // with a driving car the orbit draws the car last: the ninth draw
    Fleet fleet;
    std::srand(seed);
    int carDraw = 0;
    for (int i = 0; i < 9; ++i) carDraw = std::rand();
    CAMERA orbit = ReadyToPick(3);
    orbit.Move(&fleet.world, 0.02);
    EXPECT_EQ(orbit.mode, 3);
    EXPECT_EQ(orbit.followCar, carDraw % 2);
}

TEST_F(CameraTest, TumbleAndCarOrbitSpinInTheOrderOfTheirDraws)
{
    Fleet fleet;
    constexpr float kDt = 0.02f;
    for (const int mode : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const unsigned seed = SeedDrawingFirst(6, mode);
        const Replay draw(seed);
        draw(6);
        draw(20);
        VECTOR3D offset = {0, 0, 10};
        if (mode == 3) {
            const int e1 = draw(360);
            const int e2 = draw(360);
            const int e3 = draw(360);
            Rotate(&offset, static_cast<float>(e3), static_cast<float>(e2), static_cast<float>(e1));
        }
        const int d1 = draw(40);
        const int d2 = draw(40);
        const int d3 = draw(40);
        const VECTOR3D spin = {static_cast<float>(d3 - 20), static_cast<float>(d2 - 20), static_cast<float>(d1 - 20)};
        const int follow = mode == 3 ? draw(2) : 0;

        CAMERA camera;
        camera.modeTime = 0.01f;
        std::srand(seed);
        camera.Move(&fleet.world, kDt);
        ASSERT_EQ(camera.mode, mode);
        EXPECT_TRUE(CompareVectors(camera.spin, spin));
        const MATRIX step = MatrixFromAngle({spin.x * kDt, spin.y * kDt, spin.z * kDt});
        EXPECT_TRUE(CompareVectors(camera.upTarget, {0, 1, 0}));
        if (mode == 2) {
            ExpectNear(camera.eyeTarget, MatrixRotatePoint(step, {0, 40, 0}));
            EXPECT_TRUE(CompareVectors(camera.lookTarget, {0, 0, 0}));
            EXPECT_EQ(camera.rateTarget, 2.0f);
            continue;
        }
        EXPECT_EQ(camera.followCar, follow);
        EXPECT_EQ(camera.rateTarget, 10.0f);
        ExpectNear(camera.offset, MatrixRotatePoint(step, offset));
        EXPECT_NEAR(VectorLength(camera.offset), 10.0, 1e-4);
        // the eye circles the car at three quarters of its height and looks at half of it
        const ONECAR& car = fleet.cars[follow];
        const VECTOR3D at = {car.position.x * 0.5f, car.position.y * 0.5f, car.position.z * 0.5f};
        ExpectNear(camera.eyeTarget, AddVectors(at, AddVectors(camera.offset, {0, 0.9f, 0})));
        ExpectNear(camera.lookTarget, AddVectors(at, {0, 0.6f, 0}));
    }
}

TEST_F(CameraTest, MountingPointsFollowTheCarTypesBox)
{
    // the fleet's box: max (1, 1.2, 2), min (-1, 0, -2.5)
    struct Case {
        int k, side;
        VECTOR3D offset, lookOffset;
    };
    const Case cases[] = {
        {0, 0, {1.5f, 0.9f, -1.25f}, {0, 0, 2}},   // beside the car, on the side of the box's max x
        {0, 1, {-1.5f, 0.9f, -1.25f}, {0, 0, 2}},  // on the side of its min x
        {1, -1, {0, 2.4f, -3.75f}, {0, 0, 2}},
        {2, -1, {0, 1.8f, 5}, {0, 0, -2}},         // in front, looking back
        {3, -1, {0, 1.8f, -6.25f}, {0, 0, 2}},
        {4, -1, {0, 0.1f, 0}, {0, 0.1f, 2}},
    };
    Fleet fleet;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << ", side " << c.side);
        const unsigned seed = c.k == 0 ? SeedDrawing({{6, 4}, {20, -1}, {2, -1}, {5, 0}, {2, c.side}})
                                       : SeedDrawing({{6, 4}, {20, -1}, {2, -1}, {5, c.k}});
        CAMERA camera;
        camera.modeTime = 0.01f;
        std::srand(seed);
        camera.Move(&fleet.world, 0.02);
        ASSERT_EQ(camera.mode, 4);
        ExpectNear(camera.offset, c.offset);
        ExpectNear(camera.lookOffset, c.lookOffset);
        EXPECT_EQ(camera.rateTarget, 10.0f);
    }
}

TEST_F(CameraTest, DriveByWaitsAheadOfTheCarAndMovesOnWhenItsTimeIsUp)
{
    Fleet fleet;
    fleet.cars[1].matrix = MatrixFromAngle({0, -50, 0});
    // the farthest entry the draws allow: 39 car-scaled units ahead
    const unsigned seed = SeedDrawing({{6, 5}, {20, -1}, {50, -1}, {30, 29}});
    const Replay draw(seed);
    draw(6);
    draw(20);
    const float wait = static_cast<float>(3.0 + draw(50) / 10.0);
    const float ahead = static_cast<float>(10 + draw(30)) * 0.5f;

    CAMERA camera;
    camera.modeTime = 0.01f;
    camera.followCar = 1;  // chosen by an earlier car shot
    std::srand(seed);
    camera.Move(&fleet.world, 0.02);
    ASSERT_EQ(camera.mode, 5);
    EXPECT_EQ(camera.followCar, 1);
    EXPECT_EQ(camera.rateTarget, 7.5f);
    EXPECT_FLOAT_EQ(camera.lookOffset.x, static_cast<float>(wait - 0.02));
    const MATRIX& turn = fleet.cars[1].matrix;
    ExpectNear(camera.eyeTarget, AddVectors({-3, 0, -4}, MatrixRotatePoint(turn, {0, 0.6f, ahead})));

    // between repositionings the eye target stays put while the car drives on
    const VECTOR3D waiting = camera.eyeTarget;
    fleet.cars[1].position = {-2, 0, -8};
    camera.Move(&fleet.world, 0.02);
    EXPECT_TRUE(CompareVectors(camera.eyeTarget, waiting));
    ExpectNear(camera.lookTarget, {-1, 0.6f, -4});
    EXPECT_TRUE(CompareVectors(camera.upTarget, {0, 1, 0}));

    // time up: further ahead, and up to five car-scaled units higher; again
    // the farthest and highest the draws allow
    const unsigned later = SeedDrawing({{50, -1}, {40, 39}, {6, 5}});
    const Replay next(later);
    const float nextWait = static_cast<float>(3.0 + next(50) / 10.0);
    const float distance = static_cast<float>(10 + next(40)) * 0.5f;
    const float height = static_cast<float>(next(6)) * 0.5f + 0.6f;
    camera.lookOffset.x = 0.01f;
    std::srand(later);
    camera.Move(&fleet.world, 0.02);
    EXPECT_FLOAT_EQ(camera.lookOffset.x, nextWait);
    ExpectNear(camera.eyeTarget, AddVectors({-1, 0, -4}, MatrixRotatePoint(turn, {0, height, distance})));
}

// A still frame is kept only while the camera's matrix stays the same to the
// bit: an eased look point that went on shrinking towards the centre through
// ever smaller floats would keep every overview from ever holding still.
TEST_F(CameraTest, AnOverviewComingInFromACarHoldsStillBitForBitWithinItsTime)
{
    CAMERA camera;
    camera.modeTime = 100.0f;
    camera.snapTime = 5.0f;
    camera.lookPos = {7.3f, 0.4f, -5.1f};  // where the car shot before it looked
    camera.eyePos = {3.0f, 12.0f, 9.0f};
    camera.rate = 0.0f;
    camera.rateTarget = 2.0f;
    constexpr double kDt = 1.0 / 35.0;
    float before[16] = {};
    int stillFrom = -1;
    for (int frame = 0; frame < 35 * 20 && stillFrom < 0; ++frame) {
        camera.Move(nullptr, kDt);
        float now[16] = {};
        std::memcpy(now, camera.ViewMatrix().m, sizeof now);
        if (frame > 0 && std::memcmp(now, before, sizeof now) == 0) stillFrom = frame;
        std::memcpy(before, now, sizeof now);
    }
    ASSERT_GE(stillFrom, 0) << "the overview's matrix still changed after 20 s";
    EXPECT_LT(stillFrom, 35 * 15);
    ExpectNear(camera.lookPos, {0, 0, 0}, 0.0f);
    // and once still it stays still
    for (int frame = 0; frame < 35 * 5; ++frame) {
        camera.Move(nullptr, kDt);
        float now[16] = {};
        std::memcpy(now, camera.ViewMatrix().m, sizeof now);
        ASSERT_EQ(std::memcmp(now, before, sizeof now), 0) << "moved again at frame " << frame;
    }
}
