// The shipped car types as a list, and the twelve-joint skeleton every one of
// them is rigged on: where the joints stand and how they are turned at rest so
// that the scene's wheel, steering and body animation move the right way.
#include "tools/cargen/CarTypes.h"

#include "tools/cargen/CarKit.h"

const std::vector<const char*>& CarJointNames()
{
    static const std::vector<const char*> names = {
        "root", "front_axle", "rear_axle", "chassis", "hitch", "knuckle_left", "knuckle_right",
        "rear_wheel_left", "rear_wheel_right", "front_wheel_left", "front_wheel_right", "body"};
    return names;
}

std::vector<Ms3dJointOut> CarSkeleton(const WheelPlacement& w)
{
    const std::vector<const char*>& names = CarJointNames();
    std::vector<Ms3dJointOut> joints(kJointCount);
    for (int j = 0; j < kJointCount; ++j) joints[j].name = names[j];
    const auto place = [&](int j, int parent, float x, float y, float z) {
        if (parent >= 0) joints[j].parentName = names[parent];
        joints[j].position[0] = x;
        joints[j].position[1] = y;
        joints[j].position[2] = z;
    };
    const float halfPi = 1.5707963267948966f;
    place(kRoot, -1, 0.0f, 0.0f, 0.0f);
    place(kFrontAxle, kRoot, 0.0f, w.frontRadius, w.frontZ);
    place(kRearAxle, kRoot, 0.0f, w.rearRadius, w.rearZ);
    place(kChassis, kRoot, 0.0f, 0.0f, 0.0f);
    place(kHitch, kRoot, 0.0f, 0.4f, w.rearZ - 1.0f);
    // The scene steers a knuckle about its own z axis; turned -90 degrees
    // about x, that axis is the model's vertical.
    place(kKnuckleL, kFrontAxle, w.frontX, 0.0f, 0.0f);
    place(kKnuckleR, kFrontAxle, -w.frontX, 0.0f, 0.0f);
    joints[kKnuckleL].rotation[0] = -halfPi;
    joints[kKnuckleR].rotation[0] = -halfPi;
    // Rear wheels spin about their own x, which is the axle as it stands.
    place(kRearWheelL, kRearAxle, w.rearX, 0.0f, 0.0f);
    place(kRearWheelR, kRearAxle, -w.rearX, 0.0f, 0.0f);
    // Front wheels spin about their own y, negatively for forward travel:
    // turned +90 degrees about z inside the knuckle, their y is the model's -x.
    place(kFrontWheelL, kKnuckleL, 0.0f, 0.0f, 0.0f);
    place(kFrontWheelR, kKnuckleR, 0.0f, 0.0f, 0.0f);
    joints[kFrontWheelL].rotation[2] = halfPi;
    joints[kFrontWheelR].rotation[2] = halfPi;
    // The body at the origin, unturned: its vertices keep model coordinates,
    // so the model's box is the body's footprint.
    place(kBody, kRoot, 0.0f, 0.0f, 0.0f);
    return joints;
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
