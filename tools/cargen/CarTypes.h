// The car types Tarvo ships with: each one modelled, given its skeleton,
// paints and driving parameters, ready to be written as a car data file.
#pragma once

#include "tools/cargen/Atlas.h"
#include "tools/cargen/Mesh.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"

#include <string>
#include <vector>

// Joints every car model has, in file order (parents first). The scene turns
// 5 and 6 to steer, spins 7 to 10, and tilts 11.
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

struct WheelPlacement {
    float frontZ = 1.3f;
    float rearZ = -1.3f;
    float frontX = 0.75f;  // wheel centre from the centre line
    float rearX = 0.75f;
    float frontRadius = 0.33f;
    float rearRadius = 0.33f;
};

struct CarDesign {
    std::string fileName;
    CarFileParams params;
    CarMesh mesh;
    BodyPaintLayout layout;
    WheelPlacement wheels;
    std::vector<Paint> paints;
};

std::vector<CarDesign> BuildCarDesigns();
std::vector<Ms3dJointOut> CarSkeleton(const WheelPlacement& wheels);
const std::vector<const char*>& CarJointNames();
