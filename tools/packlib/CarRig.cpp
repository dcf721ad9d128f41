// The car skeleton built from the wheel centres.
#include "tools/packlib/CarRig.h"

const std::vector<const char*>& CarJointNames()
{
    static const std::vector<const char*> names = {
        "root", "front_axle", "rear_axle", "chassis", "hitch", "knuckle_left", "knuckle_right",
        "rear_wheel_left", "rear_wheel_right", "front_wheel_left", "front_wheel_right", "body"};
    return names;
}

std::vector<Ms3dJointOut> CarRig(const WheelCentres& w)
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
    const auto middle = [](const RigPoint& a, const RigPoint& b) {
        return RigPoint{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    };
    const RigPoint front = middle(w.frontLeft, w.frontRight);
    const RigPoint rear = middle(w.rearLeft, w.rearRight);
    const float halfPi = 1.5707963267948966f;
    place(kRoot, -1, 0.0f, 0.0f, 0.0f);
    place(kFrontAxle, kRoot, front.x, front.y, front.z);
    place(kRearAxle, kRoot, rear.x, rear.y, rear.z);
    place(kChassis, kRoot, 0.0f, 0.0f, 0.0f);
    place(kHitch, kRoot, 0.0f, 0.4f, rear.z - 1.0f);
    // The scene steers a knuckle about its own z axis; turned -90 degrees
    // about x, that axis is the model's vertical.
    place(kKnuckleL, kFrontAxle, w.frontLeft.x - front.x, w.frontLeft.y - front.y, w.frontLeft.z - front.z);
    place(kKnuckleR, kFrontAxle, w.frontRight.x - front.x, w.frontRight.y - front.y, w.frontRight.z - front.z);
    joints[kKnuckleL].rotation[0] = -halfPi;
    joints[kKnuckleR].rotation[0] = -halfPi;
    // Rear wheels spin about their own x, which is the axle as it stands.
    place(kRearWheelL, kRearAxle, w.rearLeft.x - rear.x, w.rearLeft.y - rear.y, w.rearLeft.z - rear.z);
    place(kRearWheelR, kRearAxle, w.rearRight.x - rear.x, w.rearRight.y - rear.y, w.rearRight.z - rear.z);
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
