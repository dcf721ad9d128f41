// tarvo-pack import and export: models (glTF 2.0, and through Assimp the
// other formats) into car data files, and car data files back to glTF.
#pragma once

#include "tools/packlib/GltfImport.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

struct GltfCommands {
    CLI::App* import = nullptr;
    CLI::App* exporter = nullptr;
    std::string model, carOut, carIn, glbOut, name, front;
    float length = 0.0f;
    std::string wheels[kWheelRoles];
    std::vector<std::string> paints;
    int32_t mass = 0, maxThrottle = 0;
    uint32_t steerSpeed = 0, maxSteer = 0, flags = 0;
};

void AddGltfCommands(CLI::App& app, GltfCommands* commands);

// The exit status of the command that was given, or -1 when neither was.
int RunGltfCommands(const GltfCommands& commands);

// The bundled car types with their lengths, for the importer's defaults.
std::vector<CarTypeRef> BundledCarTypes();
