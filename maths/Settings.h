// The settings record the host fills and the scene and the world read, and
// the size of every path buffer; low in the house so that every floor may use
// them without reaching up to the scene.
#pragma once

#include <cstdint>

constexpr int kPathSize = 16384;  // paths hold at most 16383 characters

// The settings the host hands to the scene and the scene to the world.
struct SETTINGS {
    int64_t NUM_CARS = 0;          // at most 5 after loading
    int64_t NUM_SKIDS = 0;         // skid-mark budget
    int64_t CARSIZE = 0;           // percent; the world's car scale is CARSIZE / 100
    bool TILEBG = false;           // 7 x 7 tiling with a fading border, else one quad
    int32_t BGTYPE = 0;            // 0 screen capture, 1 desktop picture, 2 random picture from BGPath
    char BGPath[kPathSize] = {};
    int32_t BGRES = 0;             // ground detail: 0 512, 1 1024, 2 largest
    bool WANTSKY = false;          // cleared by the world when its sky cannot be set up
    char dataPath[kPathSize] = {};   // first car folder: the resource folder, ends in '/'
    char dataPath2[kPathSize] = {};  // the user's car folder, ends in '/'
    char* dataSelection = nullptr;   // new[]'d selection string, consumed by the world's set-up
    int64_t selectionSize = 0;       // bytes in dataSelection including the terminator
    bool SHOWMESSAGES = true;        // the overlay's banner and message; off for the cars alone
};
