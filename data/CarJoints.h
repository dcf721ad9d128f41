// The twelve-joint skeleton every car model is rigged on, by index: the car
// turns the knuckles to steer, spins the wheels and tilts the body; the car
// generator and the importers rig their models on the same indices.
#pragma once

// Joints in file order (parents first). "Left" is the +x side: the car faces
// +z, y up.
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
