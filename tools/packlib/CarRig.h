// The twelve-joint skeleton every car model is rigged on: where the joints
// stand, given the four wheel centres, and how they are turned at rest so that
// the scene's wheel, steering and body animation move the right way. Shared by
// the car generator and the glTF importer.
#pragma once

#include "data/CarJoints.h"
#include "tools/packlib/Ms3dWriter.h"

#include <vector>

struct RigPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Wheel centres in model space (car units).
struct WheelCentres {
    RigPoint frontLeft, frontRight, rearLeft, rearRight;
};

const std::vector<const char*>& CarJointNames();
std::vector<Ms3dJointOut> CarRig(const WheelCentres& wheels);
