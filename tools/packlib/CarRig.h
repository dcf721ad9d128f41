// The twelve-joint skeleton every car model is rigged on: where the joints
// stand, given the four wheel centres, and how they are turned at rest so that
// the scene's wheel, steering and body animation move the right way. Shared by
// the car generator and the glTF importer.
#pragma once

#include "tools/packlib/Ms3dWriter.h"

#include <vector>

// Joints in file order (parents first). The scene turns 5 and 6 to steer,
// spins 7 to 10, and tilts 11. "Left" is the +x side: the car faces +z, y up.
enum CarJoint {
    kRoot = 0,
    kFrontAxle = 1,
    kRearAxle = 2,
    kChassis = 3,     // suspension and underbody: neither tilts nor spins
    kHitch = 4,       // a marker at the tail, for trailers and the like
    kKnuckleL = 5,    // +x side
    kKnuckleR = 6,
    kRearWheelL = 7,
    kRearWheelR = 8,
    kFrontWheelL = 9,
    kFrontWheelR = 10,
    kBody = 11,
    kJointCount = 12,
};

struct RigPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Wheel centres in model space (car units).
struct WheelCentres {
    RigPoint frontLeft, frontRight, rearLeft, rearRight;
};

const std::vector<const char*>& CarJointNames();
std::vector<Ms3dJointOut> CarRig(const WheelCentres& wheels);
