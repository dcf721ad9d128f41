// Shared pieces of the car-type definitions: paints from hex colours, both
// pairs of wheels, arches, bumpers and mirrors, and the closed-car recipe
// (body, cabin, trim, wheels). Each type's own function lives in ClosedCars.cpp
// or OpenCars.cpp and returns its finished design.
#pragma once

#include "tools/cargen/CarTypes.h"
#include "tools/cargen/Parts.h"

#include <vector>

// Mirror map: each +x joint to its -x twin.
extern const std::vector<int> kMirrorJoints;

Rgb Col(int hex);
Paint MakePaint(const char* name, int body, int roof, int accent, Livery livery);
WheelSpec Wheel(float radius, float halfWidth, float rim);
// Front and rear wheels on the +x side, then their mirror images.
void AddWheels(CarMesh& mesh, const WheelPlacement& w, const WheelSpec& front, const WheelSpec& rear);
CabinSpec Cabin(std::vector<CabinStation> stations, std::vector<CabinBand> bands, float baseFactor);

constexpr CabinBand kScreen{true, true};
constexpr CabinBand kRearScreen{true, false};
constexpr CabinBand kWindow{false, true};
constexpr CabinBand kPanel{false, false};

// A closed car: body, cabin, bumpers, mirrors, wheels.
struct ClosedCar {
    BodySpec body;
    CabinSpec cabin;
    WheelPlacement wheels;
    WheelSpec front;
    WheelSpec rear;
    float archClearance = 0.06f;
    float mirrorZ = 0.0f;  // 0: no door mirrors
};
void BuildClosed(CarDesign& d, ClosedCar& car);

CarDesign Hatchback();
CarDesign Coupe();
CarDesign Saloon();
CarDesign Pickup();
CarDesign Van();
CarDesign Minibus();
CarDesign OffRoader();
CarDesign Buggy();
CarDesign Racer();
CarDesign Roadster();
