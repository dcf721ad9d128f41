// Contacts between car footprints (strict insides, the distance guard, the
// push apart and the spin's signs) and the evasion of cars ahead.
#include "data/Models.h"
#include "maths/Misc.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Box {
    float minX, maxX, minZ, maxZ;
};

// A world of cars with bare model instances that carry only their boxes
// (world units); car scale 0.5, so car units are twice world units.
struct Pile {
    std::unique_ptr<MAINCLASS> world = std::make_unique<MAINCLASS>();

    explicit Pile(int count)
    {
        world->carScale = 0.5f;
        world->numCars = count;
        world->cars = new ONECAR[count];
        for (int i = 0; i < count; ++i) Shape(i, {-1.0f, 1.0f, -2.0f, 2.0f});
    }
    ONECAR& Car(int i) { return world->cars[i]; }
    void Shape(int i, Box b)
    {
        ONECAR& car = Car(i);
        if (car.model == nullptr) car.model = new ONEMODEL;
        car.model->boxMin[0] = b.minX;
        car.model->boxMax[0] = b.maxX;
        car.model->boxMin[2] = b.minZ;
        car.model->boxMax[2] = b.maxZ;
    }
    // Places car i at a world position (x, z) with a heading in degrees.
    void Place(int i, float x, float z, float heading = 0.0f)
    {
        ONECAR& car = Car(i);
        car.position = VECTOR3D{x / world->carScale, 0.0f, z / world->carScale};
        car.rotation = VECTOR3D{0.0f, heading, 0.0f};
        car.matrix = MatrixFromAngle(car.rotation);
    }
};

TEST(Collisions, OnlyACornerStrictlyInsideTheFootprintIsAContact)
{
    struct Case {
        const char* what;
        Box other;
        float x, z;
        bool contact;
    };
    const Case cases[] = {
        {"a narrower car touching the front half", {-0.9f, 0.9f, -2.0f, 2.0f}, 0.0f, 3.0f, true},
        {"corners exactly on the side edges", {-1.0f, 1.0f, -2.0f, 2.0f}, 0.0f, 3.0f, false},
        {"corners exactly on the front edge", {-0.9f, 0.9f, -2.0f, 2.0f}, 0.0f, 4.0f, false},
        {"a small car wholly inside", {-0.5f, 0.5f, -0.5f, 0.5f}, 0.0f, 0.0f, true},
        {"a large car covering it, no corner inside", {-3.0f, 3.0f, -5.0f, 5.0f}, 0.0f, 0.0f, false},
        {"a long car just inside twice the length", {-0.5f, 0.5f, -9.5f, 9.5f}, 0.0f, 7.99f, true},
        {"the same car at twice the length", {-0.5f, 0.5f, -9.5f, 9.5f}, 0.0f, 8.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pile pile(2);
        pile.Shape(1, c.other);
        pile.Place(0, 0.0f, 0.0f);
        pile.Place(1, c.x, c.z);
        EXPECT_EQ(pile.Car(0).CheckCollisions(pile.world.get()), c.contact);
    }
}

TEST(Collisions, TheStruckHalfSpinsAwayFromTheBlow)
{
    struct Case {
        const char* what;
        float z;
        float heading;
        float front;
        float rear;
    };
    // The other car moves at speed 5; its first corner found inside decides.
    const Case cases[] = {
        {"front half, corner at negative x", 3.0f, 0.0f, 5.0f, -2.5f},
        {"head-on, corner at positive x", 3.0f, 180.0f, -5.0f, 2.5f},
        {"rear half, corner at negative x", -3.0f, 0.0f, -2.5f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pile pile(2);
        pile.Shape(1, {-0.9f, 0.9f, -2.0f, 2.0f});
        pile.Place(0, 0.0f, 0.0f);
        pile.Place(1, 0.0f, c.z, c.heading);
        pile.Car(1).localVelocity = VECTOR3D{3.0f, 0.0f, 4.0f};
        ASSERT_TRUE(pile.Car(0).CheckCollisions(pile.world.get()));
        EXPECT_NEAR(pile.Car(0).frontSlipKick, c.front, 1e-5);
        EXPECT_NEAR(pile.Car(0).rearSlipKick, c.rear, 1e-5);
        EXPECT_EQ(pile.Car(1).frontSlipKick, 0.0f);  // the spin goes only to the car that found it
    }
}

TEST(Collisions, BothCarsArePushedApartByTheirOffsetAndKeepThreeQuarters)
{
    Pile pile(2);
    pile.Shape(1, {-0.9f, 0.9f, -2.0f, 2.0f});
    pile.Place(0, 0.0f, 0.0f);
    pile.Place(1, 0.0f, 3.0f);  // 6 car units ahead
    pile.Car(0).velocity = VECTOR3D{0.0f, 0.0f, 8.0f};
    pile.Car(1).velocity = VECTOR3D{1.0f, 0.0f, -2.0f};
    ASSERT_TRUE(pile.Car(0).CheckCollisions(pile.world.get()));
    EXPECT_FLOAT_EQ(pile.Car(0).velocity.z, (8.0f - 6.0f) * 0.75f);
    EXPECT_FLOAT_EQ(pile.Car(1).velocity.x, 0.75f);
    EXPECT_FLOAT_EQ(pile.Car(1).velocity.z, (-2.0f + 6.0f) * 0.75f);
    // A stationary car gives no spin.
    EXPECT_EQ(pile.Car(0).frontSlipKick, 0.0f);
    EXPECT_EQ(pile.Car(0).rearSlipKick, 0.0f);
}

TEST(Collisions, AFastCarEvadesACarAheadButNotOneBehind)
{
    for (const float z : {10.0f, -10.0f}) {
        SCOPED_TRACE(z);
        Pile pile(2);
        ONECAR& car = pile.Car(0);
        pile.Place(0, 0.0f, 0.0f);
        pile.Place(1, 0.0f, z);
        car.velocity = VECTOR3D{0.0f, 0.0f, 20.0f};  // 400 x 1.5 x 0.5 = 300 > 100
        car.throttle = 100.0f;
        car.target = VECTOR3D{1.0f, 0.0f, 2.0f};
        srand(4);
        EXPECT_FALSE(car.CheckCollisions(pile.world.get()));
        if (z > 0.0f) {
            EXPECT_FLOAT_EQ(car.target.z, -30.0f);  // 60 x 0.5 away from it
            EXPECT_FLOAT_EQ(car.waypoint.z, -30.0f);
            EXPECT_FLOAT_EQ(car.brake, 85.0f);
            EXPECT_GE(car.targetTime, 1.0f);
            EXPECT_LE(car.targetTime, 5.9f + 1e-5f);
            EXPECT_GE(car.brakeTime, 0.25f);
            EXPECT_LE(car.brakeTime, 1.24f + 1e-5f);
        } else {
            EXPECT_EQ(car.target.z, 2.0f);
            EXPECT_EQ(car.waypoint.z, 2.0f);  // the destination is steered at
            EXPECT_EQ(car.brake, 0.0f);
        }
    }
}

TEST(Collisions, AContactEndsTheCheckButKeepsAnEarlierEvasion)
{
    Pile pile(4);
    ONECAR& car = pile.Car(0);
    pile.Shape(2, {-0.9f, 0.9f, -2.0f, 2.0f});
    pile.Place(0, 0.0f, 0.0f);
    pile.Place(1, 0.5f, 10.0f);   // ahead: evaded
    pile.Place(2, 0.0f, 3.0f);    // touching
    pile.Place(3, -0.5f, 9.0f);   // ahead too, but never examined
    car.velocity = VECTOR3D{0.0f, 0.0f, 20.0f};
    car.throttle = 50.0f;
    srand(2);
    ASSERT_TRUE(car.CheckCollisions(pile.world.get()));
    // The evasion point is away from car 1, not car 3.
    EXPECT_LT(car.target.x, 0.0f);
    EXPECT_FLOAT_EQ(car.brake, 42.5f);
}

}  // namespace
