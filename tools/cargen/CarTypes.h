// The car types Tarvo ships with: each one modelled, given its skeleton,
// paints and driving parameters, ready to be written as a car data file.
#pragma once

#include "tools/cargen/Atlas.h"
#include "tools/cargen/Mesh.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/CarRig.h"
#include "tools/packlib/Ms3dWriter.h"

#include <string>
#include <vector>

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
