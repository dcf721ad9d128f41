// The camera director: once per frame it picks the eye, the look-at point and
// the up vector for the current shot and eases them towards their targets.
// The world's cars go in; the viewing transform comes out, as a matrix.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>

struct MAINCLASS;

struct CAMERA {
    VECTOR3D eyePos = {0.0f, 40.0f, 0.0f};      // world units
    VECTOR3D eyeTarget = {0.0f, 40.0f, 0.0f};
    VECTOR3D lookPos = {0.0f, 0.0f, 0.0f};
    VECTOR3D lookTarget = {0.0f, 0.0f, 0.0f};
    VECTOR3D upVector = {0.0f, 0.0f, -1.0f};
    VECTOR3D upTarget = {0.0f, 0.0f, -1.0f};
    VECTOR3D spin = {0.0f, 0.0f, 0.0f};         // degrees per second about x, y, z (modes 1-3)
    VECTOR3D offset = {0.0f, 0.0f, 0.0f};       // eye offset from the followed car (modes 3, 4)
    VECTOR3D lookOffset = {0.0f, 0.0f, 0.0f};   // mode 4: look direction in the car's frame;
                                                // mode 5: x = seconds to the next repositioning
    MATRIX stepMatrix;                          // this frame's rotation step (modes 1-3)
    float rate = 0.0f;                          // approach rate of the smoothing, per second
    float rateTarget = 0.0f;
    float modeTime = 15.0f;                     // seconds left in the current mode
    float snapTime = 0.0f;                      // mode 0: seconds until eye and up snap
    int32_t mode = 0;                           // 0 overview, 1 orbit, 2 tumble, 3 car orbit,
                                                // 4 mounted, 5 drive-by
    int32_t followCar = 0;                      // index into the world's cars

    // Every field at the value above; the overview's entry actions are not run.
    CAMERA();

    // Advances the shot clock by dt seconds, updates and eases the targets;
    // no OpenGL, so a frame can be stepped without being drawn.
    void Move(MAINCLASS* world, double dt);
    // The viewing transform from where Move left the eye: the matrix
    // gluLookAt would make, made without OpenGL.
    MATRIX ViewMatrix() const;
    // Enters shot 0 to 5 as a change of mode would, and keeps it for good
    // (benchmarks and picture tests of one shot).
    void HoldShot(MAINCLASS* world, int shot);
};
