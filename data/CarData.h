// Car types: the catalogue entry for one ".car" file (CARINFO) and the loaded
// type it leads to (CARDATA: paints, model prototype, driving parameters).
// Loading needs a current OpenGL context; failures go to ERRORCLOSE.
#pragma once

#include "data/CarFile.h"
#include "data/Models.h"
#include "image/DecodedTexture.h"
#include "image/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

// A car type as read from its file, before anything goes to OpenGL: the
// model scaled and its skeleton set up, the paints decoded, the driving
// parameters. Views whose contexts share no objects build their own types
// from one of these instead of reading the file again.
struct DecodedCarType {
    std::unique_ptr<MS3D> model;
    int32_t numPaints = 0;
    std::unique_ptr<DecodedTexture[]> paints;
    uint32_t flags = 0;
    int32_t maxThrottle = 0;
    int32_t mass = 0;
    int32_t maxSteer = 0;
    int32_t steerSpeed = 0;
};

struct CheckedCar;

// A car type from what a passed check decoded, whose model and paints it
// takes over; what it stored is left for out's destructor when it fails.
// Needs no OpenGL context.
bool DecodeCarType(CheckedCar* checked, float carScale, DecodedCarType* out);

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

    // Fills this type from a decoded one in the current context; kept, the
    // decoded pixels stay for the next context, else they go to this one.
    bool Build(DecodedCarType* decoded, bool keep);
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
    // The loaded type, null until loaded; held with the catalogues of other
    // views that share it, and released by its last holder.
    std::shared_ptr<CARDATA> data;
    // The type as read from the file, kept while the views of contexts that
    // share no objects with this one may still build theirs from it.
    std::shared_ptr<DecodedCarType> decoded;
    bool loaded = false;
    bool selected = true;
    std::string refusal;  // "path: reason" when the car-type check refused the file
    std::string warning;  // "path: what" when the check passed the file with a warning

    CARINFO();
    ~CARINFO();
    CARINFO(const CARINFO&) = delete;
    CARINFO& operator=(const CARINFO&) = delete;

    // Loads the type once (folder ends in "/"); true when it is loaded.
    // Given keepDecoded, the type as read is kept there for other contexts.
    bool LoadData(char* folder, float carScale, std::shared_ptr<DecodedCarType>* keepDecoded = nullptr);
};
