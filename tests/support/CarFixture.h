// Car data files and sky archives built in code for the world's tests: a
// box-bodied car on the twelve-joint skeleton the cars animate, with plain
// paints, written by the project's own writers.
#pragma once

#include "tools/packlib/ArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// A MilkShape model of a car: a 2 x 1 x 4 box on joint 11 (the body), wheel
// joints 7 to 10 at the box's corners, knuckles 5 and 6 at the front.
std::vector<uint8_t> CarModelBytes();

// A car data file with the model and paints solid 2 x 2 TGA paints.
std::vector<uint8_t> CarFileBytes(const CarFileParams& params, int paints = 1);
std::vector<uint8_t> CarFileBytes(const std::string& displayName, int paints = 1);

// A sky archive: a one-triangle model and one texture.
std::vector<uint8_t> SkyArchiveBytes();
