// The camera director: a clock cuts between the overview and five other
// shots; each frame the shot's targets are updated, the eye, look-at point and
// up vector ease towards them; ViewMatrix then gives the viewing transform.
// Reads the world's cars; no OpenGL.
#include "world/Camera.h"

#include "data/CarData.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "maths/ViewMatrices.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <cmath>
#include <cstdlib>

namespace {
int RandomBelow(int n) { return std::rand() % n; }

VECTOR3D Scaled(VECTOR3D v, float s) { return {v.x * s, v.y * s, v.z * s}; }


VECTOR3D BoxMax(const ONECAR& car)
{
    const float* b = car.carData->model->boxMax;
    return {b[0], b[1], b[2]};
}

VECTOR3D BoxMin(const ONECAR& car)
{
    const float* b = car.carData->model->boxMin;
    return {b[0], b[1], b[2]};
}

// The car at index, when it can be followed: it exists, is on stage and has a
// type with a model. Before the world's set-up there are no cars at all, and a
// parked car has not entered the ground yet.
const ONECAR* FollowableCar(const MAINCLASS* world, int index)
{
    if (world == nullptr || world->cars == nullptr || index < 0 || index >= world->numCars) return nullptr;
    const ONECAR& car = world->cars[index];
    if (car.state == -1 || car.carData == nullptr || car.carData->model == nullptr) return nullptr;
    return &car;
}

// The pose of the body joint, the last of the car's own model instance; an
// instance without joints rides on the car's own frame.
MATRIX BodyJoint(const ONECAR& car)
{
    const ONEMODEL* model = car.model;
    if (model == nullptr || model->joints == nullptr || model->numJoints <= 0) return MATRIX();
    return model->joints[model->numJoints - 1].absolute;
}

// An eased value reaches its target only in the limit: near a target of
// zero it would go on shrinking through ever smaller floats for most of a
// minute, moving the camera's matrix in every frame by amounts far below
// what any pixel shows, and a still camera would never be seen as still.
// Within a billionth of a unit of its target it arrives.
constexpr float kArrived = 1.0e-9f;

void EaseAxis(float* current, float target, float t, float rate)
{
    *current += (target - *current) * t * rate;
    if (std::fabs(target - *current) <= kArrived) *current = target;
}

void Ease(VECTOR3D* current, VECTOR3D target, float t, float rate)
{
    EaseAxis(&current->x, target.x, t, rate);
    EaseAxis(&current->y, target.y, t, rate);
    EaseAxis(&current->z, target.z, t, rate);
}

void EnterOverview(CAMERA& c)
{
    c.mode = 0;
    c.eyeTarget = {0.0f, 40.0f, 0.0f};
    c.lookTarget = {0.0f, 0.0f, 0.0f};
    c.upTarget = {0.0f, 0.0f, -1.0f};
    c.snapTime = 5.0f;
}

// With no car to follow the camera stays on the overview, eased in afresh
// like any change of shot; the next change of mode may pick a car.
void FallBackToOverview(CAMERA& c)
{
    c.rate = 0.0f;
    c.rateTarget = 2.0f;
    EnterOverview(c);
}

// The entry actions of the mode just chosen; the random draws come in this
// order. A car shot whose car cannot be followed becomes the overview, at the
// point where the car is chosen: modes 3 and 4 after drawing it (mode 3 after
// its six other draws), mode 5 before any draw.
void EnterMode(CAMERA& c, const MAINCLASS* world)
{
    switch (c.mode) {
    case 0: EnterOverview(c); break;
    case 1: {
        const int a = 20 + RandomBelow(60);
        Rotate(&c.eyeTarget, static_cast<float>(a), 0.0f, 0.0f);
        c.spin = {0.0f, static_cast<float>(RandomBelow(40) - 20), 0.0f};
        break;
    }
    case 2: {
        const int d1 = RandomBelow(40);
        const int d2 = RandomBelow(40);
        const int d3 = RandomBelow(40);
        c.spin = {static_cast<float>(d3 - 20), static_cast<float>(d2 - 20), static_cast<float>(d1 - 20)};
        break;
    }
    case 3: {
        c.offset = {0.0f, 0.0f, 10.0f};
        const int e1 = RandomBelow(360);
        const int e2 = RandomBelow(360);
        const int e3 = RandomBelow(360);
        Rotate(&c.offset, static_cast<float>(e3), static_cast<float>(e2), static_cast<float>(e1));
        const int d1 = RandomBelow(40);
        const int d2 = RandomBelow(40);
        const int d3 = RandomBelow(40);
        c.spin = {static_cast<float>(d3 - 20), static_cast<float>(d2 - 20), static_cast<float>(d1 - 20)};
        if (world == nullptr || world->numCars <= 0) {
            FallBackToOverview(c);
            break;
        }
        c.followCar = RandomBelow(world->numCars);
        if (FollowableCar(world, c.followCar) == nullptr) {
            FallBackToOverview(c);
            break;
        }
        c.rateTarget = 10.0f;
        break;
    }
    case 4: {
        if (world == nullptr || world->numCars <= 0) {
            FallBackToOverview(c);
            break;
        }
        c.followCar = RandomBelow(world->numCars);
        const ONECAR* car = FollowableCar(world, c.followCar);
        if (car == nullptr) {
            FallBackToOverview(c);
            break;
        }
        const VECTOR3D mx = BoxMax(*car);
        const VECTOR3D mn = BoxMin(*car);
        c.lookOffset = {0.0f, 0.0f, mx.z};
        switch (RandomBelow(5)) {
        case 0: {
            const float side = RandomBelow(2) == 0 ? mx.x : mn.x;
            c.offset = {1.5f * side, 0.75f * mx.y, 0.5f * mn.z};
            break;
        }
        case 1: c.offset = {0.0f, 2.0f * mx.y, 1.5f * mn.z}; break;
        case 2:
            c.offset = {0.0f, 1.5f * mx.y, 2.5f * mx.z};
            c.lookOffset = {0.0f, 0.0f, -mx.z};
            break;
        case 3: c.offset = {0.0f, 1.5f * mx.y, 2.5f * mn.z}; break;
        default:
            c.offset = {0.0f, 0.1f, 0.0f};
            c.lookOffset = {0.0f, 0.1f, mx.z};
            break;
        }
        c.rateTarget = 10.0f;
        break;
    }
    default: {
        const ONECAR* car = FollowableCar(world, c.followCar);
        if (car == nullptr) {
            FallBackToOverview(c);
            break;
        }
        c.lookOffset.x = static_cast<float>(3.0 + RandomBelow(50) / 10.0);
        c.rateTarget = 7.5f;
        const float d = static_cast<float>(10 + RandomBelow(30)) * world->carScale;
        const VECTOR3D at = Scaled(car->position, world->carScale);
        c.eyeTarget = AddVectors(at, MatrixRotatePoint(car->matrix, {0.0f, 0.5f * BoxMax(*car).y, d}));
        break;
    }
    }
}

// This frame's targets of the current mode.
void UpdateTargets(CAMERA& c, const MAINCLASS* world, double dt)
{
    const float t = static_cast<float>(dt);
    if (c.mode == 1 || c.mode == 2) {
        c.stepMatrix = MatrixFromAngle(Scaled(c.spin, t));
        c.eyeTarget = MatrixRotatePoint(c.stepMatrix, c.eyeTarget);
        c.upTarget = {0.0f, 1.0f, 0.0f};
        return;
    }
    const ONECAR* car = c.mode == 0 ? nullptr : FollowableCar(world, c.followCar);
    if (c.mode != 0 && car == nullptr) FallBackToOverview(c);  // the world lost the followed car
    if (c.mode == 0) {
        c.snapTime = static_cast<float>(c.snapTime - dt);
        if (c.snapTime < 0.0f) {
            c.eyePos = c.eyeTarget;
            c.upVector = c.upTarget;
        }
        return;
    }

    const VECTOR3D at = Scaled(car->position, world->carScale);
    const VECTOR3D mx = BoxMax(*car);
    if (c.mode == 3) {
        c.stepMatrix = MatrixFromAngle(Scaled(c.spin, t));
        c.offset = MatrixRotatePoint(c.stepMatrix, c.offset);
        c.upTarget = {0.0f, 1.0f, 0.0f};
        c.eyeTarget = AddVectors(AddVectors(at, c.offset), {0.0f, 0.75f * mx.y, 0.0f});
        c.lookTarget = AddVectors(at, {0.0f, 0.5f * mx.y, 0.0f});
    } else if (c.mode == 4) {
        // rigidly mounted: no easing, so the view pitches and rolls with the body
        const MATRIX body = MultiplyMatrix(car->matrix, BodyJoint(*car));
        c.upTarget = c.upVector = MatrixRotatePoint(body, {0.0f, 1.0f, 0.0f});
        c.eyeTarget = c.eyePos = AddVectors(at, MatrixRotatePoint(body, c.offset));
        c.lookTarget = c.lookPos = AddVectors(at, Scaled(MatrixRotatePoint(body, c.lookOffset), 7.5f * world->carScale));
    } else {
        c.lookOffset.x = static_cast<float>(c.lookOffset.x - dt);
        if (c.lookOffset.x < 0.0f) {
            c.lookOffset.x = static_cast<float>(3.0 + RandomBelow(50) / 10.0);
            const float d = static_cast<float>(10 + RandomBelow(40)) * world->carScale;
            const float h = static_cast<float>(RandomBelow(6)) * world->carScale + 0.5f * mx.y;
            c.eyeTarget = AddVectors(at, MatrixRotatePoint(car->matrix, {0.0f, h, d}));
        }
        c.upTarget = {0.0f, 1.0f, 0.0f};
        c.lookTarget = AddVectors(at, {0.0f, 0.5f * mx.y, 0.0f});
    }
}
}  // namespace

CAMERA::CAMERA() = default;

void CAMERA::HoldShot(MAINCLASS* world, int shot)
{
    mode = shot < 0 ? 0 : shot > 5 ? 5 : shot;
    modeTime = 1.0e9f;  // frame times of a run are far below one step of a float this large
    rate = 0.0f;
    rateTarget = 2.0f;
    EnterMode(*this, world);
}

void CAMERA::Move(MAINCLASS* world, double dt)
{
    modeTime = static_cast<float>(modeTime - dt);
    if (modeTime < 0.0f) {
        if (mode != 0) {
            mode = 0;
            modeTime = static_cast<float>(20 + RandomBelow(10));
        } else {
            mode = RandomBelow(6);
            modeTime = static_cast<float>(20 + RandomBelow(20));
        }
        rate = 0.0f;
        rateTarget = 2.0f;
        EnterMode(*this, world);
    }
    UpdateTargets(*this, world, dt);

    const float t = static_cast<float>(dt);
    rate = static_cast<float>(rate + (rateTarget - rate) * dt);
    // the eye aims at the mirror image of a target below the ground
    const VECTOR3D eyeAim = {eyeTarget.x, std::fabs(eyeTarget.y), eyeTarget.z};
    Ease(&eyePos, eyeAim, t, rate);
    Ease(&lookPos, lookTarget, t, rate);
    Ease(&upVector, upTarget, t, rate);
    // A point that is not a number would stay one through the easing for the
    // rest of the run: the camera re-aims at the overview at once instead.
    if (!VectorFinite(eyePos) || !VectorFinite(lookPos) || !VectorFinite(upVector) || !VectorFinite(eyeTarget) || !VectorFinite(lookTarget) ||
        !VectorFinite(upTarget) || !std::isfinite(rate)) {
        FallBackToOverview(*this);
        eyePos = eyeTarget;
        lookPos = lookTarget;
        upVector = upTarget;
    }
}

MATRIX CAMERA::ViewMatrix() const { return LookAtMatrix(eyePos, lookPos, upVector); }
