// Turns the modelled car types into the bytes of their car data files:
// lump 0 the MilkShape model with its twelve-joint skeleton, lumps 1.. the
// paints (TGA raw or run-length, or JPEG), each with its own alpha mode.
#pragma once

#include "tools/cargen/CarTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct CarFileOut {
    std::string fileName;
    std::vector<uint8_t> bytes;
};

// The image lump of one paint: its atlas encoded as the paint asks.
bool PaintLump(const Paint& paint, const std::vector<uint8_t>& atlas, LumpOut* lump, std::string* error);
// Every bundled car type; false with a message when a paint cannot be encoded.
bool BuildCarFiles(std::vector<CarFileOut>* out, std::string* error);
