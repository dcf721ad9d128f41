// A car's body: construction and release, its own animated copy of the car
// type's model, the dynamics step (planar two-axle model, car units), the
// wheel, knuckle and body joint animation, and the draw with its shadow.
#include "world/Car.h"

#include "data/CarData.h"
#include "data/CarJoints.h"
#include "data/Models.h"
#include "maths/Misc.h"
#include "world/Frustum.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Joints a car model animates by index.
constexpr int kRearWheels[2] = {kRearWheelL, kRearWheelR};
constexpr int kFrontWheels[2] = {kFrontWheelL, kFrontWheelR};

constexpr float kWheelSpin = 50.0f;  // degrees per car unit travelled
constexpr uint32_t kFlagNoTilt = 4;
constexpr uint32_t kFlagLowTilt = 8;

// The joint's own rotation bookkeeping, turned into its animated matrix.
void SetJointRotation(ONEMODEL* model, int j)
{
    SKEL_JOINT& joint = model->joints[j];
    joint.curQuat = RotationToQuat(joint.animRotation);
    joint.animMatrix = QuatToRotationMatrix(joint.curQuat);
    model->dirty[j] = 1;
}

void SpinWheel(ONEMODEL* model, int j, float VECTOR3D::*axis, float degrees)
{
    SKEL_JOINT& joint = model->joints[j];
    joint.animRotation.*axis += degrees;
    joint.animRotation.*axis = static_cast<float>(clamp(joint.animRotation.*axis, 0.0, 360.0));
    SetJointRotation(model, j);
}

}  // namespace

ONECAR::~ONECAR()
{
    delete model;  // the lists and the group table it borrows stay the car type's
    model = nullptr;
    carData = nullptr;
}

bool ONECAR::CopyFrom(ONEMODEL* prototype)
{
    ONEMODEL* const copy = new (std::nothrow) ONEMODEL;
    if (copy == nullptr) return false;

    copy->texID = prototype->texID;
    copy->animationFPS = prototype->animationFPS;
    copy->currentTime = prototype->currentTime;
    copy->looping = prototype->looping;
    copy->numJoints = prototype->numJoints;
    copy->numGroups = prototype->numGroups;
    copy->displayLists = prototype->displayLists;
    copy->groupBone = prototype->groupBone;
    copy->offset = prototype->offset;
    copy->offsetRotation = prototype->offsetRotation;
    copy->transform = prototype->transform;
    copy->startTime = prototype->startTime;
    copy->endTime = prototype->endTime;
    copy->speed = prototype->speed;
    copy->blending = prototype->blending;
    copy->blendFactor = prototype->blendFactor;
    std::copy(prototype->boxMax, prototype->boxMax + 3, copy->boxMax);
    std::copy(prototype->boxMin, prototype->boxMin + 3, copy->boxMin);

    const int count = prototype->numJoints;
    copy->joints = new (std::nothrow) SKEL_JOINT[count];
    copy->dirty = new (std::nothrow) uint8_t[count];
    if (copy->joints == nullptr || copy->dirty == nullptr) {
        delete copy;
        return false;
    }
    for (int j = 0; j < count; j++) {
        const SKEL_JOINT& from = prototype->joints[j];
        SKEL_JOINT& joint = copy->joints[j];
        copy->dirty[j] = 1;
        CopyJointPlacement(from, &joint);
        joint.rotation = from.rotation;
        joint.position = from.position;
        joint.rotKeys = CopyKeys(from.rotKeys, from.numRotKeys, 1.0f);
        joint.transKeys = CopyKeys(from.transKeys, from.numTransKeys, 1.0f);
        joint.numRotKeys = joint.rotKeys != nullptr ? from.numRotKeys : 0;
        joint.numTransKeys = joint.transKeys != nullptr ? from.numTransKeys : 0;
    }

    delete model;
    model = copy;
    return true;
}

void ONECAR::Drive(float dt)
{
    const double s = std::sin(static_cast<double>(heading));
    const double c = std::cos(static_cast<double>(heading));

    const double u = c * velocity.z + s * velocity.x;  // forward
    const double w = c * velocity.x - s * velocity.z;  // sideways
    localVelocity.x = static_cast<float>(u);
    localVelocity.z = static_cast<float>(w);

    double yawTerm = 0.0;
    double bodySlip = 0.0;
    if (u != 0.0) {
        yawTerm = std::atan2(wheelbase * 0.5 * angularVelocity, u);
        bodySlip = std::atan2(w, u);
    }
    const double frontSlip = bodySlip + yawTerm - steerAngle - frontSlipKick;
    const double rearSlip = bodySlip - yawTerm - rearSlipKick;
    frontSlipAngle = static_cast<float>(frontSlip);
    rearSlipAngle = static_cast<float>(rearSlip);

    frontSlipKick = static_cast<float>(frontSlipKick + (0.0 - frontSlipKick) * dt * 10.0);
    rearSlipKick = static_cast<float>(rearSlipKick + (0.0 - rearSlipKick) * dt * 10.0);

    // Lateral force grows with the slip angle up to the grip limit of 2 loads.
    const double load = mass * 9.8 * 0.5;
    const double frontForce = std::clamp(-5.0 * frontSlip, -2.0, 2.0) * load;
    const double rearForce = std::clamp(-5.2 * rearSlip, -2.0, 2.0) * load;

    // Braking always opposes the direction of travel, and does nothing at rest.
    const double travel = u > 0.0 ? 1.0 : (u < 0.0 ? -1.0 : 0.0);
    const double traction = 100.0 * (throttle - travel * brake);
    const double resistU = 30.0 * u + 5.0 * u * std::fabs(u);
    const double resistW = 30.0 * w + 5.0 * w * std::fabs(w);

    const double forceU = traction - resistU;
    const double forceW = frontForce * std::cos(static_cast<double>(steerAngle)) + rearForce - resistW;
    const double torque = cgToFront * frontForce - cgToRear * rearForce;

    localAcceleration.x = static_cast<float>(forceU / mass);
    localAcceleration.z = static_cast<float>(forceW / mass);
    const double yawAcceleration = torque / inertia;

    const double au = localAcceleration.x;
    const double aw = localAcceleration.z;
    velocity.x = static_cast<float>(velocity.x + (c * aw + s * au) * dt);
    velocity.z = static_cast<float>(velocity.z + (c * au - s * aw) * dt);
    position.x = static_cast<float>(position.x + static_cast<double>(velocity.x) * dt);
    position.z = static_cast<float>(position.z + static_cast<double>(velocity.z) * dt);
    angularVelocity = static_cast<float>(angularVelocity + yawAcceleration * dt);

    // A car left without throttle and barely moving keeps its heading.
    if (throttle == 0.0f && (std::fabs(u) <= 0.2 || std::fabs(w) <= 0.2)) {
        localAcceleration = VECTOR3D{};
        return;
    }

    heading = static_cast<float>(heading + static_cast<double>(angularVelocity) * dt);
    rotation = VECTOR3D{};
    rotation.y = static_cast<float>(heading / kPi * 180.0);
    // std::isfinite keeps a runaway heading from spinning here for ever.
    while (rotation.y > 360.0f && std::isfinite(rotation.y)) rotation.y -= 360.0f;
    while (rotation.y < -360.0f && std::isfinite(rotation.y)) rotation.y += 360.0f;
    matrix = MatrixFromAngle(rotation);
}

void ONECAR::Animate(float dt)
{
    Drive(dt);
    // Car types with fewer joints are refused when loaded; this only guards a car without one.
    if (model == nullptr || model->numJoints < kCarJointCount) return;

    const float travelled = dt * localVelocity.x;
    for (const int j : kFrontWheels) SpinWheel(model, j, &VECTOR3D::y, travelled * -kWheelSpin);
    for (const int j : kRearWheels) SpinWheel(model, j, &VECTOR3D::x, travelled * kWheelSpin);

    // Both knuckles turn by three times the physical steering angle.
    SKEL_JOINT& right = model->joints[kKnuckleR];
    right.animRotation = MakePoint(0.0f, 0.0f, static_cast<float>(-3.0 * steerAngle / kPi * 180.0));
    const MATRIX steer = MatrixFromAngle(right.animRotation);
    model->joints[kKnuckleL].animMatrix = steer;
    right.animMatrix = steer;
    model->dirty[kKnuckleL] = 1;
    model->dirty[kKnuckleR] = 1;

    // The body pitches against and rolls with the acceleration, lagging at rate 5.
    const uint32_t flags = carData != nullptr ? carData->flags : 0;
    if ((flags & kFlagNoTilt) == 0) {
        const float k = (flags & kFlagLowTilt) != 0 ? 0.15f : 0.35f;
        VECTOR3D& tilt = model->joints[kBody].animRotation;
        tilt.x += (-localAcceleration.x * k - tilt.x) * dt * 5.0f;
        tilt.z += (localAcceleration.z * k - tilt.z) * dt * 5.0f;
        SetJointRotation(model, kBody);
    }

    model->UpdateSkeleton();
}

void ONECAR::DrawShadow(unsigned int shadowTexture) const
{
    // The shadow texture gives the dark rectangle under the car its shape.
    const float* const hi = model->boxMax;
    const float* const lo = model->boxMin;
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // 0.025 above a ground that writes depth is closer than the depth buffer
    // resolves once the view is pulled back for a large model: the offset
    // keeps the shadow in front at every size.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(1.1f * lo[0], 0.025f, 1.1f * hi[2]);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.1f * hi[0], 0.025f, 1.1f * hi[2]);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(1.1f * lo[0], 0.025f, 1.1f * lo[2]);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.1f * hi[0], 0.025f, 1.1f * lo[2]);
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

bool ONECAR::BoundingSphere(float carScale, VECTOR3D* centre, float* radius) const
{
    if (state == -1 || model == nullptr) return false;
    // The farthest corner of the box from the car's origin bounds the car in
    // every heading; the shadow reaches 1.1 times the box, and the body's tilt
    // and the steered wheels move parts by a fraction of their size: half as
    // much again covers them all.
    float corner[3] = {};
    for (int axis = 0; axis < 3; ++axis)
        corner[axis] = std::max(std::fabs(model->boxMin[axis]), std::fabs(model->boxMax[axis]));
    const float reach = std::sqrt(corner[0] * corner[0] + corner[1] * corner[1] + corner[2] * corner[2]);
    *centre = MakePoint(carScale * position.x, 0.0f, carScale * position.z);
    *radius = 1.5f * reach + 0.1f;
    return std::isfinite(*radius) && std::isfinite(centre->x) && std::isfinite(centre->z);
}

bool ONECAR::OutOfView(float carScale, const FRUSTUM& view) const
{
    VECTOR3D centre;
    float radius = 0.0f;
    if (!BoundingSphere(carScale, &centre, &radius)) return false;
    return view.SphereInFrustum(centre, radius) == 0.0f;
}

void ONECAR::DrawBody() const
{
    // Each group rides rigidly on its joint; groups bound to none are not drawn.
    glBindTexture(GL_TEXTURE_2D, model->texID);
    for (int j = 0; j < model->numJoints; j++) {
        glPushMatrix();
        glMultMatrixf(model->joints[j].absolute.m);
        for (int g = 0; g < model->numGroups; g++) {
            if (model->groupBone[g] == j) glCallList(model->displayLists[g]);
        }
        glPopMatrix();
    }
}

namespace {
// Draws with the car's placement on the modelview matrix.
template <typename Step>
void InPlace(const ONECAR& car, float carScale, Step step)
{
    glPushMatrix();
    glTranslatef(carScale * car.position.x, 0.0f, carScale * car.position.z);
    glRotatef(car.rotation.y, 0.0f, 1.0f, 0.0f);
    step();
    glPopMatrix();
}

// The body, its pixels marked with stencilMark; the stencil test is on.
void MarkBody(const ONECAR& car, int stencilMark)
{
    glStencilFunc(GL_ALWAYS, stencilMark, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    car.DrawBody();
}
}  // namespace

void ONECAR::DrawMarkedBody(float carScale, int stencilMark) const
{
    if (state == -1 || model == nullptr) return;
    InPlace(*this, carScale, [&] {
        glEnable(GL_STENCIL_TEST);
        MarkBody(*this, stencilMark);
        glDisable(GL_STENCIL_TEST);
    });
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void ONECAR::DrawShadowBelowLaterCars(float carScale, unsigned int shadowTexture, int stencilMark,
                                      unsigned int markMask) const
{
    if (state == -1 || model == nullptr) return;
    InPlace(*this, carScale, [&] {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_GREATER, stencilMark, markMask);  // passes where mark < stencilMark
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        DrawShadow(shadowTexture);
        glDisable(GL_STENCIL_TEST);
    });
}

void ONECAR::Draw(float carScale, unsigned int shadowTexture, int stencilMark)
{
    // A parked car is stepped but never drawn.
    if (state == -1 || model == nullptr) return;
    InPlace(*this, carScale, [&] {
        if (stencilMark == 0) {
            DrawShadow(shadowTexture);
            DrawBody();
            return;
        }
        // The body is opaque and the shadow writes no depth, so the body
        // overwrites every pixel where one of its fragments passes whatever
        // the shadow left there. Drawn first, it marks those pixels and the
        // shadow is filled only where it shows: the same picture, without
        // blending and texturing the part of the shadow the car stands on.
        glEnable(GL_STENCIL_TEST);
        MarkBody(*this, stencilMark);
        glStencilFunc(GL_NOTEQUAL, stencilMark, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        DrawShadow(shadowTexture);
        glDisable(GL_STENCIL_TEST);
    });
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
