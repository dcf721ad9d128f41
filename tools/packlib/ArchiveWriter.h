// Writers of the two lump-archive formats: resource archives ("PAKF") and car
// data files ("CARS"), with the whole-file size check computed. Used by
// tarvo-pack, the resource and car generators, and tests to build fixtures.
#pragma once

#include "platform/AtomicFile.h"  // WriteFileAtomically, with which the writers' output is saved

#include <cstdint>
#include <string>
#include <vector>

struct LumpOut {
    std::vector<uint8_t> bytes;
    uint32_t type = 0;       // 1 TGA, 3 JPEG (the model lump's type is not looked at)
    uint32_t alphaMode = 0;
};

struct CarFileParams {
    std::string name;        // display name, at most 39 bytes are stored
    uint32_t flags = 0;      // bit 2 no body tilt, bit 3 reduced tilt; bit 0 makes the file invalid
    uint32_t scale = 100;    // percent
    int32_t maxThrottle = 100;
    uint8_t steerSpeed = 10;
    uint8_t maxSteer = 200;  // thousandths of a radian
    int32_t mass = 1500;
};

// Header, then the lumps in order, then the lump table.
std::vector<uint8_t> WriteResourceArchive(const std::vector<LumpOut>& lumps);
std::vector<uint8_t> WriteCarFile(const CarFileParams& params, const std::vector<LumpOut>& lumps);

