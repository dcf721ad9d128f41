// Writing a car data file as a binary glTF 2.0 model: each joint a named node
// in its rest place, the mesh of each joint on its node, every paint a PNG
// texture and a material variant (KHR_materials_variants), and the car type's
// name, length and driving parameters in the scene's extras, with carFrame 1:
// the model is in car units, y up, facing +z, on the ground, so that the
// importer keeps it as it stands and gives the same car type back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool ExportCar(const std::string& carPath, std::vector<uint8_t>* glb, std::vector<std::string>* notes, std::string* error);
