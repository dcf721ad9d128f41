// Containment of a car whose state is no longer a number (huge but finite
// values can still overflow in the dynamics) or that has gone far from the
// ground, where no shot that follows it shows anything. Such a car leaves at
// once and re-enters from beyond an edge as a new car does, before its
// neighbours' collision checks, the skid marks or the camera read it.
#include "data/CarData.h"
#include "data/Models.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <algorithm>
#include <cmath>

bool ONECAR::StateFinite() const
{
    if (!VectorFinite(position) || !VectorFinite(velocity) || !VectorFinite(rotation) || !VectorFinite(localVelocity) ||
        !VectorFinite(localAcceleration) || !VectorFinite(target) || !VectorFinite(waypoint)) {
        return false;
    }
    for (const float v : {heading, angularVelocity, steerAngle, steerTarget, throttle, brake, frontSlipKick,
                          rearSlipKick, frontSlipAngle, rearSlipAngle}) {
        if (!std::isfinite(v)) return false;
    }
    if (model == nullptr || model->joints == nullptr) return true;
    // The joints' animated rotations feed every matrix the car is drawn with.
    for (int j = 0; j < model->numJoints; j++) {
        if (!VectorFinite(model->joints[j].animRotation)) return false;
    }
    return true;
}

bool ONECAR::StateContained(const MAINCLASS& world) const
{
    if (!StateFinite()) return false;
    // New cars enter at most 9 units beyond an edge and turn back towards the
    // middle; one this far out has been thrown away (by a giant neighbour's
    // collision, say) and would take the camera with it.
    const double reach = 4.0 * std::max(world.bounds.x, world.bounds.z) + 20.0;
    const VECTOR3D at = ScaleVector(position, world.carScale);
    return std::fabs(at.x) <= reach && std::fabs(at.y) <= reach && std::fabs(at.z) <= reach;
}

void ONECAR::Reenter(MAINCLASS* world)
{
    // Everything a new car starts with, except its type, paint, mass and skid
    // slots (Reset switches those off).
    target = waypoint = position = velocity = rotation = VECTOR3D{};
    matrix = MATRIX();
    heading = angularVelocity = steerAngle = steerTarget = 0.0f;
    localVelocity = localAcceleration = VECTOR3D{};
    throttle = brake = frontSlipKick = rearSlipKick = 0.0f;
    targetTime = brakeTime = skidTime = 0.0f;
    frontSlipAngle = rearSlipAngle = 0.0f;

    const ONEMODEL* prototype = carData != nullptr ? carData->model : nullptr;
    if (model != nullptr && model->joints != nullptr && prototype != nullptr && prototype->joints != nullptr &&
        prototype->numJoints == model->numJoints) {
        for (int j = 0; j < model->numJoints; j++) {
            SKEL_JOINT& joint = model->joints[j];
            CopyJointPlacement(prototype->joints[j], &joint);
            joint.curQuat = QUAT();
            joint.animMatrix = MATRIX();
            model->dirty[j] = 1;
        }
        model->UpdateSkeleton();
    }
    Reset(world);
}
