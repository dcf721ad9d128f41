// The car's dynamics step and joint animation, checked against hand-worked
// values: a start from rest, the standstill rule, the heading wrap, the tyre
// force limit, braking at rest, and the wheel, knuckle and body joints.
#include "data/CarData.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "world/Car.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A bare twelve-joint instance, all roots, as the car animates it.
ONEMODEL* MakeCarInstance(int joints = kCarJointCount)
{
    ONEMODEL* const model = new ONEMODEL;
    model->numJoints = joints;
    model->joints = new SKEL_JOINT[joints];
    model->dirty = new uint8_t[joints]();
    return model;
}

TEST(CarDrive, StartFromRestAtThrottle50)
{
    ONECAR car;
    car.throttle = 50.0f;
    car.Drive(0.1f);
    EXPECT_NEAR(car.localAcceleration.x, 5000.0 / 1500.0, 1e-5);
    EXPECT_NEAR(car.velocity.z, 0.33333, 1e-5);
    EXPECT_NEAR(car.position.z, 0.033333, 1e-6);
    EXPECT_EQ(car.velocity.x, 0.0f);
    EXPECT_EQ(car.heading, 0.0f);
    EXPECT_EQ(car.rotation.y, 0.0f);
}

TEST(CarDrive, RestWithoutThrottleStaysAtRest)
{
    ONECAR car;
    car.Drive(0.1f);
    EXPECT_EQ(car.position.x, 0.0f);
    EXPECT_EQ(car.position.z, 0.0f);
    EXPECT_EQ(car.velocity.z, 0.0f);
    EXPECT_EQ(car.heading, 0.0f);
    EXPECT_EQ(car.frontSlipAngle, 0.0f);
}

TEST(CarDrive, StandstillRuleFreezesHeadingButNotPosition)
{
    ONECAR car;
    car.heading = 0.5f;
    car.rotation.y = 12.0f;  // deliberately not the heading: it must not be recomputed
    car.velocity = VECTOR3D{0.0f, 0.0f, 0.0f};
    // Forward speed 3, sideways 0.1 in the car's axes at heading 0.5.
    const double s = std::sin(0.5), c = std::cos(0.5);
    car.velocity.x = static_cast<float>(c * 0.1 + s * 3.0);
    car.velocity.z = static_cast<float>(c * 3.0 - s * 0.1);
    car.angularVelocity = 1.0f;
    const MATRIX before = car.matrix;

    car.Drive(0.05f);
    EXPECT_EQ(car.heading, 0.5f);
    EXPECT_EQ(car.rotation.y, 12.0f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(car.matrix.m[i], before.m[i]);
    EXPECT_EQ(car.localAcceleration.x, 0.0f);
    EXPECT_EQ(car.localAcceleration.z, 0.0f);
    EXPECT_NE(car.angularVelocity, 1.0f);  // the yaw rate still integrates
    EXPECT_GT(car.position.z, 0.0f);
}

TEST(CarDrive, HeadingWrapsIntoTwoTurns)
{
    struct Case {
        double heading;  // radians
        float expected;  // degrees
    };
    const Case cases[] = {
        {100.0, static_cast<float>(100.0 / kPi * 180.0 - 15 * 360.0)},
        {-100.0, static_cast<float>(-100.0 / kPi * 180.0 + 15 * 360.0)},
        {6.0, static_cast<float>(6.0 / kPi * 180.0)},  // 343.8: inside the range, left alone
        {7.0, static_cast<float>(7.0 / kPi * 180.0 - 360.0)},
    };
    for (const Case& test : cases) {
        ONECAR car;
        car.heading = static_cast<float>(test.heading);
        car.throttle = 1.0f;
        car.Drive(0.01f);
        EXPECT_NEAR(car.rotation.y, test.expected, 2e-3) << test.heading;
        EXPECT_EQ(car.heading, static_cast<float>(test.heading));
        const MATRIX expected = MatrixFromAngle(car.rotation);
        for (int i = 0; i < 16; i++) EXPECT_EQ(car.matrix.m[i], expected.m[i]);
    }

    ONECAR spinning;
    spinning.throttle = 1.0f;
    spinning.angularVelocity = 40.0f;
    for (int i = 0; i < 500; i++) {
        spinning.angularVelocity = 40.0f;  // keep it turning whatever the tyres do
        spinning.Drive(0.1f);
        ASSERT_LE(spinning.rotation.y, 360.0f);
        ASSERT_GE(spinning.rotation.y, -360.0f);
    }
    EXPECT_GT(spinning.heading, 1000.0f);  // the heading itself is never wrapped
}

// At u = 0 the slip angles are just the kicks, so the sideways acceleration
// shows the tyre force directly: W / mass = 4.9.
TEST(CarDrive, TyreForcesAreLimitedToTwoLoads)
{
    struct Case {
        float frontKick, rearKick;
        double frontSlip, rearSlip;
        double sideAcceleration;  // (Ff + Fr) / mass
        double yawAcceleration;   // (Ff - Fr) / inertia
    };
    const Case cases[] = {
        {-0.5f, 0.0f, 0.5, 0.0, -9.8, -9.8},       // -2.5 clamped to -2
        {0.2f, 0.0f, -0.2, 0.0, 4.9, 4.9},         // +1.0 load
        {0.0f, -0.5f, 0.0, 0.5, -9.8, 9.8},        // rear -2.6 clamped to -2
        {0.0f, 0.1f, 0.0, -0.1, 2.548, -2.548},    // rear 0.52 load
        {1.0f, 1.0f, -1.0, -1.0, 19.6, 0.0},       // both at +2
    };
    for (const Case& test : cases) {
        ONECAR car;
        car.throttle = 1.0f;  // keeps the standstill rule out of the way
        car.frontSlipKick = test.frontKick;
        car.rearSlipKick = test.rearKick;
        car.Drive(0.1f);
        EXPECT_NEAR(car.frontSlipAngle, test.frontSlip, 1e-6);
        EXPECT_NEAR(car.rearSlipAngle, test.rearSlip, 1e-6);
        EXPECT_NEAR(car.localAcceleration.z, test.sideAcceleration, 1e-4);
        EXPECT_NEAR(car.angularVelocity, test.yawAcceleration * 0.1, 1e-5);
        // The kicks decay by dt x 10 of themselves: at dt 0.1 they vanish.
        EXPECT_NEAR(car.frontSlipKick, 0.0f, 1e-7);
        EXPECT_NEAR(car.rearSlipKick, 0.0f, 1e-7);
    }
}

TEST(CarDrive, BrakeOpposesTravelAndDoesNothingAtRest)
{
    struct Case {
        float forwardSpeed;
        double forwardAcceleration;
    };
    const Case cases[] = {
        {0.0f, 100.0 / 1500.0},                         // g = 0: the brake has no term
        {1.0f, (100.0 * (1.0 - 10.0) - 35.0) / 1500.0},  // resistance 30 + 5
        {-1.0f, (100.0 * (1.0 + 10.0) + 35.0) / 1500.0},
    };
    for (const Case& test : cases) {
        ONECAR car;
        car.throttle = 1.0f;
        car.brake = 10.0f;
        car.velocity.z = test.forwardSpeed;
        car.Drive(0.01f);
        EXPECT_NEAR(car.localAcceleration.x, test.forwardAcceleration, 1e-5) << test.forwardSpeed;
    }
}

TEST(CarAnimate, WheelsSpinWithinOneTurn)
{
    ONECAR car;
    car.model = MakeCarInstance();
    car.velocity.z = 100.0f;
    car.throttle = 1.0f;
    car.Animate(0.1f);
    // 0.1 s at u = 100: 500 degrees of spin, wrapped.
    EXPECT_NEAR(car.model->joints[9].animRotation.y, 220.0f, 1e-3);
    EXPECT_NEAR(car.model->joints[10].animRotation.y, 220.0f, 1e-3);
    EXPECT_NEAR(car.model->joints[7].animRotation.x, 140.0f, 1e-3);
    EXPECT_NEAR(car.model->joints[8].animRotation.x, 140.0f, 1e-3);
    const MATRIX spun = QuatToRotationMatrix(RotationToQuat(car.model->joints[7].animRotation));
    for (int i = 0; i < 16; i++) EXPECT_NEAR(car.model->joints[7].animMatrix.m[i], spun.m[i], 1e-6);
    // The matrices were brought up to date and the flags cleared.
    for (int j = 0; j < kCarJointCount; j++) EXPECT_EQ(car.model->dirty[j], 0);
    EXPECT_NEAR(car.model->joints[7].absolute.m[5], spun.m[5], 1e-6);

    for (int i = 0; i < 200; i++) {
        car.Animate(0.037f);
        for (const int j : {7, 8}) {
            ASSERT_GE(car.model->joints[j].animRotation.x, 0.0f);
            ASSERT_LT(car.model->joints[j].animRotation.x, 360.0f);
        }
        for (const int j : {9, 10}) {
            ASSERT_GE(car.model->joints[j].animRotation.y, 0.0f);
            ASSERT_LT(car.model->joints[j].animRotation.y, 360.0f);
        }
    }
}

TEST(CarAnimate, JointsOutsideFiveToElevenKeepTheirPose)
{
    ONECAR car;
    car.model = MakeCarInstance(kCarJointCount + 3);
    for (int j = 0; j < car.model->numJoints; j++) {
        car.model->joints[j].position = MakePoint(1.0f, 2.0f, 3.0f);
        car.model->dirty[j] = 1;
    }
    car.model->UpdateSkeleton();
    car.velocity.z = 10.0f;
    car.throttle = 80.0f;
    car.steerAngle = 0.2f;
    for (int i = 0; i < 10; i++) car.Animate(0.05f);
    for (const int j : {0, 1, 2, 3, 4, 12, 13, 14}) {
        const MATRIX& m = car.model->joints[j].absolute;
        MATRIX rest;
        rest.SetTranslation(MakePoint(1.0f, 2.0f, 3.0f));
        for (int i = 0; i < 16; i++) EXPECT_EQ(m.m[i], rest.m[i]) << "joint " << j;
    }
    EXPECT_NE(car.model->joints[9].absolute.m[0], 1.0f);  // the front wheels did turn
}

TEST(CarAnimate, KnucklesTurnThreeTimesTheSteering)
{
    ONECAR car;
    car.model = MakeCarInstance();
    car.steerAngle = 0.1f;
    car.Animate(0.02f);
    const SKEL_JOINT& left = car.model->joints[5];
    const SKEL_JOINT& right = car.model->joints[6];
    EXPECT_NEAR(right.animRotation.z, -3.0 * 0.1 / kPi * 180.0, 1e-4);
    EXPECT_EQ(left.animRotation.z, 0.0f);  // only the right knuckle keeps the angle
    const MATRIX expected = MatrixFromAngle(right.animRotation);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(left.animMatrix.m[i], expected.m[i]);
        EXPECT_EQ(right.animMatrix.m[i], expected.m[i]);
    }
}

TEST(CarAnimate, BodyTiltFollowsTheTypesFlags)
{
    struct Case {
        uint32_t flags;
        double k;  // 0 = no tilt
    };
    const Case cases[] = {{0, 0.35}, {8, 0.15}, {4, 0.0}, {12, 0.0}};
    for (const Case& test : cases) {
        CARDATA type;
        type.flags = test.flags;
        ONECAR car;
        car.model = MakeCarInstance();
        car.carData = &type;
        car.throttle = 50.0f;
        car.frontSlipKick = 0.2f;  // some sideways force too
        car.Animate(0.1f);
        const VECTOR3D tilt = car.model->joints[11].animRotation;
        EXPECT_NEAR(tilt.x, -car.localAcceleration.x * test.k * 0.1 * 5.0, 1e-5) << test.flags;
        EXPECT_NEAR(tilt.z, car.localAcceleration.z * test.k * 0.1 * 5.0, 1e-5) << test.flags;
        EXPECT_EQ(tilt.y, 0.0f);
        car.carData = nullptr;
    }
}

}  // namespace
