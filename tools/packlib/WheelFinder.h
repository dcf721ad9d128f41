// Which triangles of a model are its four wheels. Names win where they give
// all four: the options, then the name table (wheel_fl, Wheel.Front.L,
// FrontLeftWheel...), a node named for both wheels of an axle split by side.
// Otherwise the wheels are found in the geometry: the model split into
// connected pieces, and the four round pieces standing at its lower corners,
// mirrored left and right, taken as wheels, with what lies inside each.
#pragma once

#include "tools/packlib/GltfImport.h"

#include <string>
#include <vector>

struct WheelPick {
    std::vector<std::vector<int>> roles;  // per part, per triangle: its WheelRole, or -1 for the body
    bool byName = false;                  // every wheel came from a name
    bool named[kWheelRoles] = {};         // that role's name came from an option
    int frontAxis = -1;                   // found in the geometry: the model axis (0 x, 1 y, 2 z) the front was taken along
    int frontSign = 1;
    std::string summary;                  // one line: which pieces became which wheel
};

// False with the reason (the node list and what to do) when no four wheels are found.
bool FindWheels(const GltfScene& scene, const ImportOptions& options, WheelPick* pick, std::string* error);

// "+x", "-z"...: a model axis and its sign; false for anything else.
bool ParseAxis(const std::string& text, int* axis, int* sign);

// The model's nodes in quotes, for messages.
std::string NodeList(const GltfScene& scene);
