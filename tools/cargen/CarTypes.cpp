// The shipped car types as a list, each rigged on the shared twelve-joint
// skeleton at its own wheel places.
#include "tools/cargen/CarTypes.h"

#include "tools/cargen/CarKit.h"

std::vector<Ms3dJointOut> CarSkeleton(const WheelPlacement& w)
{
    WheelCentres c;
    c.frontLeft = RigPoint{w.frontX, w.frontRadius, w.frontZ};
    c.frontRight = RigPoint{-w.frontX, w.frontRadius, w.frontZ};
    c.rearLeft = RigPoint{w.rearX, w.rearRadius, w.rearZ};
    c.rearRight = RigPoint{-w.rearX, w.rearRadius, w.rearZ};
    return CarRig(c);
}

std::vector<CarDesign> BuildCarDesigns()
{
    std::vector<CarDesign> designs;
    designs.push_back(Hatchback());
    designs.push_back(Coupe());
    designs.push_back(Saloon());
    designs.push_back(Pickup());
    designs.push_back(Van());
    designs.push_back(Minibus());
    designs.push_back(OffRoader());
    designs.push_back(Buggy());
    designs.push_back(Racer());
    designs.push_back(Roadster());
    // Every type stores its paints in each of the image kinds the loader
    // takes: raw TGA, run-length TGA (one with a colour key, whose key texel
    // in the corner block no part of the model samples) and JPEG.
    for (CarDesign& d : designs) {
        for (size_t i = 0; i < d.paints.size(); ++i) {
            Paint& p = d.paints[i];
            p.lumpType = i % 4 == 2 || i == 4 ? 3 : 1;
            p.runLength = i % 4 == 1 || i % 4 == 3;
            p.alphaMode = i % 4 == 1 ? 1 : 0;
        }
    }
    return designs;
}
