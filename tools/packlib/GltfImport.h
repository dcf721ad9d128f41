// Turning a model (read from glTF or through Assimp) into a car data file:
// the wheels found by their node names or in the geometry, the car turned to face +z with y up, scaled to a length and set on the
// ground, rigged on the twelve-joint skeleton, its paints packed as texture
// atlases, and driving parameters taken from the nearest known car type.
#pragma once

#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/GltfScene.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A known car type, for the defaults of an imported one.
struct CarTypeRef {
    std::string fileName;
    float length = 0.0f;  // car units
    CarFileParams params;
};

enum WheelRole { kWheelFL = 0, kWheelFR = 1, kWheelRL = 2, kWheelRR = 3, kWheelRoles = 4 };

struct ImportOptions {
    std::string name;                       // empty: the model's own, else fallbackName
    std::string fallbackName;
    std::optional<float> length;            // car units; else a model in the car's own frame keeps its size, any other gets defaultLength
    float defaultLength = 4.6f;
    std::string wheelNodes[kWheelRoles];    // node names that override the name table; one node for both wheels of an axle is split by side
    std::string front;                      // "+x", "-z"...: the model axis the front faces, for wheels found in the geometry
    std::vector<std::vector<uint8_t>> paintPictures;  // each one paint, in place of the main texture
    std::vector<std::string> paintNames;
    std::optional<int32_t> mass, maxThrottle;
    std::optional<uint8_t> steerSpeed, maxSteer;
    std::optional<uint32_t> flags;
    bool decodePictures = true;             // false: every texture taken as white
};

struct ImportReport {
    CarFileParams params;
    std::string nearestType;  // whose driving parameters were the defaults
    float length = 0.0f;
    int paints = 0;
    int atlasSize = 0;
    std::vector<std::string> notes;
};

// The name a wheel node is known by, or -1: case and separators ignored
// ("Wheel.FL", "front_left_wheel", "FrontLeftWheel", "wheel_fl.001"...).
int WheelRoleOfName(const std::string& name);

bool ImportCar(const GltfScene& scene, const ImportOptions& options, const std::vector<CarTypeRef>& known,
               std::vector<uint8_t>* car, ImportReport* report, std::string* error);
