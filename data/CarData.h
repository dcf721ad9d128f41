// Car types: the catalogue entry for one ".car" file (CARINFO) and the loaded
// type it leads to (CARDATA: paints, model prototype, driving parameters).
// Loading needs a current OpenGL context; failures go to ERRORCLOSE.
#pragma once

#include "data/CarFile.h"
#include "data/Models.h"
#include "image/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

struct CARDATA {
    int32_t numTextures = 0;
    Texture* textures = nullptr;  // numTextures paints, owned
    ONEMODEL* model = nullptr;    // the type's model prototype, owned
    uint32_t flags = 0;           // 4: the body does not tilt; 8: reduced tilt
    int32_t maxThrottle = 0;
    int32_t mass = 0;
    int32_t maxSteer = 0;         // thousandths of a radian
    int32_t steerSpeed = 0;

    CARDATA() = default;
    ~CARDATA();
    CARDATA(const CARDATA&) = delete;
    CARDATA& operator=(const CARDATA&) = delete;

    // Fills this type from an open reader; what it already stored is left for
    // the destructor when it fails.
    bool Load(DATAFILE* file, float carScale);
};

// Joints a car model must have: the car animates joints 5 to 11 by index.
constexpr int kCarJointCount = 12;

// Why a model just read cannot be a car's, or null when it can: too few
// joints, or a joint whose parent is not listed before it.
const char* CarModelProblem(const MS3D& m);

struct CARINFO {
    char folder[16384];
    char fileName[16384];
    char name[40];
    CARDATA* data = nullptr;  // owned, or held through shared; null until loaded
    // Set when the type is shared with the catalogues of other views: data
    // then belongs to this and goes with its last holder.
    std::shared_ptr<CARDATA> shared;
    bool loaded = false;
    bool selected = true;
    std::string refusal;  // "path: reason" when the car-type check refused the file

    CARINFO();
    ~CARINFO();
    CARINFO(const CARINFO&) = delete;
    CARINFO& operator=(const CARINFO&) = delete;

    // Loads the type once (folder ends in "/"); true when it is loaded.
    bool LoadData(char* folder, float carScale);
};
