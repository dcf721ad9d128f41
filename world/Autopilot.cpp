// The autopilot: brings a parked car on stage from beyond the ground's edges,
// keeps a random destination for it, turns the point steered at into a
// steering target and a throttle, and lets the steering follow its target.
#include "world/Autopilot.h"

#include "data/CarData.h"
#include "maths/Misc.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
// The truncated divisor of a draw rand() % n; 0 when n would not be a
// usable divisor (below 1, too large or not a number).
int Divisor(double n)
{
    return n >= 1.0 && n < static_cast<double>(INT_MAX) ? static_cast<int>(n) : 0;
}

// One draw, always made so that the sequence of draws never depends on the
// ground; a divisor of 0 gives 0.
int DrawBelow(int n)
{
    const int r = rand();
    return n > 0 ? r % n : 0;
}

constexpr float kNearTarget = 10.0f;  // car units at which a destination counts as reached
}  // namespace

VECTOR3D RandomGroundPoint(VECTOR3D bounds, float carScale)
{
    const int r1 = rand();
    const int r2 = rand();
    // The ranges are counted in float, like the half-extents they come from.
    const int nx = Divisor((bounds.x + bounds.x) * 10.0f);
    const int nz = Divisor((bounds.z + bounds.z) * 10.0f);
    if (nx == 0 || nz == 0) return MakePoint(0.0f, 0.0f, 0.0f);
    // Multiplied by the car scale, not divided: the destinations crowd the
    // middle of the ground at small car sizes.
    return MakePoint(static_cast<float>(((r2 % nx) / 10.0 - bounds.x) * 0.9 * carScale), 0.0f,
                     static_cast<float>(((r1 % nz) / 10.0 - bounds.z) * 0.9 * carScale));
}

void ONECAR::Reset(MAINCLASS* world)
{
    const float bx = world->bounds.x;
    const float bz = world->bounds.z;
    state = 0;
    target = RandomGroundPoint(world->bounds, world->carScale);
    position.y = 0.0f;
    // 5 to 9 world units beyond one of the four edges, out of sight.
    if (rand() % 2 == 0) {
        position.x = static_cast<float>(DrawBelow(Divisor(10.0f * bx + 10.0f * bx + 1.0)) / 10.0 - bx);
        position.z = bz + 5.0f + static_cast<float>(rand() % 5);
        if (rand() % 2 == 0) position.z = -position.z;
    } else {
        position.z = static_cast<float>(DrawBelow(Divisor(10.0f * bz + 10.0f * bz + 1.0)) / 10.0 - bz);
        position.x = bx + 5.0f + static_cast<float>(rand() % 5);
        if (rand() % 2 == 0) position.x = -position.x;
    }
    position /= world->carScale;

    // Marks laid before the car left are switched off at once.
    for (int32_t& slot : skid) {
        if (slot >= 0 && slot < world->numSkids && world->skids != nullptr) {
            SKIDMARK& mark = world->skids[slot];
            mark.active = false;
            mark.count = -1;
            mark.fadeIndex = -1;
            world->FreeSkidPairs(&mark);
        }
        slot = -1;
    }
}

void ONECAR::TurnToTarget(float unused, double dt, MAINCLASS* world)
{
    const float s = world->carScale;
    const float a = AngleBetweenVectors(ScaleVector(position, s), ScaleVector(waypoint, s)).y;
    float c = rotation.y;
    // Take the short way round; the next dynamics step recomputes rotation.
    if (std::fabs(c - a) > 180.0f) {
        if (c > a) {
            c -= 360.0f;
        } else if (a > c) {
            c += 360.0f;
        }
        rotation.y = c;
    }

    // Within 20 degrees the error in degrees, as thousandths of a radian;
    // beyond it full lock.
    const float d = std::fabs(a - c);
    if (d < 20.0f) {
        steerTarget = c > a ? -d : d;
    } else if (c - 10.0f > a) {
        steerTarget = static_cast<float>(-carData->maxSteer);
    } else if (a > c + 10.0f) {
        steerTarget = static_cast<float>(carData->maxSteer);
    }
    steerTarget /= 1000.0f;

    // With the waypoint behind, every other frame drives at reduced power.
    const int maxThrottle = carData->maxThrottle;
    if (d > 90.0f && throttle > maxThrottle * 0.666 + 20.0) {
        // C's remainder takes the sign of the draw, never negative, so a
        // negative divisor draws as large as its magnitude.
        throttle = static_cast<float>(DrawBelow(Divisor(std::fabs(std::trunc(maxThrottle * 0.666)))) + 20);
    } else {
        throttle = static_cast<float>(maxThrottle);
    }
}

void ONECAR::AutoDrive(float dt, MAINCLASS* world)
{
    brakeTime -= dt;
    if (brakeTime < 0.0f) brake = 0.0f;

    if (state == -1) {
        // About ten frames on average before a parked car enters.
        if (rand() % 10 == 0 && world->boundsValid) Reset(world);
        return;
    }

    targetTime -= dt;
    TurnToTarget(10.0f, dt, world);
    const float s = world->carScale;
    if (targetTime < 0.0f || DistanceBetweenVectors(ScaleVector(position, s), ScaleVector(waypoint, s)) <
                                 kNearTarget * kNearTarget * s * s) {
        targetTime = static_cast<float>((rand() % 600) / 10.0 + 20.0);
        target = RandomGroundPoint(world->bounds, s);
    }

    steerAngle += (steerTarget - steerAngle) * dt * static_cast<float>(carData->steerSpeed);
    LaySkids(dt, world);
}
