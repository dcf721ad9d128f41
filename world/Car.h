// One car of the world: its dynamics (a planar two-axle model in car units),
// the animation of its wheel, knuckle and body joints, and its drawing with a
// ground shadow. The autopilot, collisions and skid laying are members too
// and live in their own files of this folder.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>

struct ONEMODEL;
struct CARDATA;
struct MAINCLASS;
struct FRUSTUM;

struct ONECAR {
    float wheelbase = 2.0f;
    float cgToFront = 1.0f;
    float cgToRear = 1.0f;
    float mass = 1500.0f;
    float inertia = 1500.0f;
    VECTOR3D target;              // car units
    VECTOR3D waypoint;            // point steered at this frame
    VECTOR3D position;            // car units; y stays 0
    VECTOR3D velocity;            // world axes, car units per second
    VECTOR3D rotation;            // degrees; y = heading within [-360, 360]
    MATRIX matrix;                // MatrixFromAngle(rotation)
    float heading = 0.0f;         // radians, not wrapped
    float angularVelocity = 0.0f; // radians per second
    VECTOR3D localVelocity;       // x forward, z sideways
    VECTOR3D localAcceleration;   // x forward, z sideways
    float steerAngle = 0.0f;      // radians
    float throttle = 0.0f;
    float brake = 0.0f;
    float frontSlipKick = 0.0f;
    float rearSlipKick = 0.0f;
    int32_t state = -1;           // -1 parked (not drawn), 0 driving
    float targetTime = 0.0f;
    float steerTarget = 0.0f;     // radians
    ONEMODEL* model = nullptr;    // own animated instance, owned
    CARDATA* carData = nullptr;   // the car type, not owned
    float brakeTime = 0.0f;
    float skidTime = 0.0f;
    int32_t skid[4] = {-1, -1, -1, -1};  // slot per wheel: 0, 1 front; 2, 3 rear
    float frontSlipAngle = 0.0f;
    float rearSlipAngle = 0.0f;

    ONECAR() = default;
    ~ONECAR();
    ONECAR(const ONECAR&) = delete;
    ONECAR& operator=(const ONECAR&) = delete;

    // Makes model an own animated copy of the type's prototype; false only
    // when it cannot be allocated.
    bool CopyFrom(ONEMODEL* prototype);
    void Drive(float dt);
    void Animate(float dt);
    // stencilMark 0 draws the shadow and then the body; another value draws
    // the body first, marking its pixels with that stencil value, and the
    // shadow only where they are not marked (the same picture, less filled).
    // The stencil buffer must hold no such mark from an earlier draw.
    void Draw(float carScale, unsigned int shadowTexture, int stencilMark);
    // The two halves of Draw for a frame that draws every body before the
    // ground: the body, its pixels marked with stencilMark (not 0); and later
    // the shadow, only over pixels whose mark (under markMask) is lower than
    // stencilMark, which are those the shadow would show on had the cars
    // been drawn one after the other over the finished ground.
    void DrawMarkedBody(float carScale, int stencilMark) const;
    void DrawShadowBelowLaterCars(float carScale, unsigned int shadowTexture, int stencilMark,
                                  unsigned int markMask) const;
    void DrawShadow(unsigned int shadowTexture) const;
    // True when the car and its shadow lie wholly outside the view, with room
    // for the body's tilt and the wheels' turning.
    bool OutOfView(float carScale, const FRUSTUM& view) const;
    // A sphere round the car and its shadow in world units; false for a
    // parked car or a state that is not finite.
    bool BoundingSphere(float carScale, VECTOR3D* centre, float* radius) const;
    void DrawBody() const;

    // Autopilot.
    void AutoDrive(float dt, MAINCLASS* world);
    void Reset(MAINCLASS* world);
    void TurnToTarget(float unused, double dt, MAINCLASS* world);
    // Contact and evasion against every other car; true when a contact was handled.
    bool CheckCollisions(MAINCLASS* world);
    // Starts, extends and stops this car's skid marks; end of AutoDrive.
    void LaySkids(float dt, MAINCLASS* world);

    // Containment: false once any value of the car's state is infinite or
    // not a number; such a car re-enters from beyond an edge as a new one.
    bool StateFinite() const;
    // Finite, and no farther from the ground's middle than four times its
    // larger half-extent and 20 units more.
    bool StateContained(const MAINCLASS& world) const;
    void Reenter(MAINCLASS* world);
};
