// The modelling primitives cars are made of: a lofted body (side profile x
// plan width x superellipse section, with wheel arches cut in), a cabin lofted
// on top of it, tyres and rims as lathed solids, boxes, tubes, cylinders,
// spheres and mudguards. Each adds triangles to a CarMesh on its current joint.
#pragma once

#include "tools/cargen/Atlas.h"
#include "tools/cargen/Geometry.h"
#include "tools/cargen/Mesh.h"

#include <vector>

struct ArchSpec {
    float z = 0.0f;        // wheel centre along the car
    float yCentre = 0.0f;  // wheel centre height
    float radius = 0.0f;   // arch radius (a little above the tyre)
};

struct BodySpec {
    float zTail = -2.2f;
    float zNose = 2.2f;
    Curve top;        // y of the upper surface along z (the side profile)
    Curve bottom;     // y of the underside along z
    Curve halfWidth;  // plan view half width along z
    float nTop = 3.0f;     // superellipse exponent above the waist: 2 round, large boxy
    float nBottom = 6.0f;  // below it
    float tumble = 0.12f;  // how much narrower the top deck is than the waist
    std::vector<ArchSpec> arches;
    int stations = 30;
    int around = 24;
    // Door and deck gaps painted on, in model z.
    std::vector<float> doorGapZ;
    std::vector<float> deckGapZ;
};

// Adds the body and returns what the painter needs to know of its mapping.
BodyPaintLayout AddBody(CarMesh& mesh, const BodySpec& spec);
// Height of the body's upper surface at (x, z), for seating parts on it.
float BodySurfaceY(const BodySpec& spec, float x, float z);

struct CabinStation {
    float z = 0.0f;
    float yTop = 0.0f;       // roof centre height; at or below the base for a collapsed end
    float halfWidthTop = 0.0f;
};

struct CabinBand {
    bool glassTop = false;   // windscreen or rear window, else roof
    bool glassSide = false;  // side window, else panel
};

struct CabinSpec {
    std::vector<CabinStation> stations;
    std::vector<CabinBand> bands;  // one per gap between stations
    float baseFactor = 0.88f;      // cabin base half width as a fraction of the body's
    float crown = 0.05f;           // how far the roof edge drops below its centre
};

void AddCabin(CarMesh& mesh, const BodySpec& body, const CabinSpec& cabin);

struct WheelSpec {
    float radius = 0.34f;
    float halfWidth = 0.12f;
    float rimRadius = 0.22f;
    int segments = 16;
};

// A tyre with sidewalls, a dished rim and an inner cover, its outer face
// toward +x, centred on c.
void AddWheel(CarMesh& mesh, Vec3 c, const WheelSpec& spec);

// Axis-aligned box, hard edges; one region for all faces.
void AddBox(CarMesh& mesh, Vec3 lo, Vec3 hi, const Rect& region);
// Box with a separate region for its top face (seen from above).
void AddBox(CarMesh& mesh, Vec3 lo, Vec3 hi, const Rect& sides, const Rect& top);
// Prism of n sides from a to b, open or capped.
void AddTube(CarMesh& mesh, Vec3 a, Vec3 b, float radius, int sides, const Rect& region, bool caps);
// Cylinder from a to b whose far cap (at b) shows the given region as a disc.
void AddLamp(CarMesh& mesh, Vec3 a, Vec3 b, float radius, int sides, const Rect& body, const Rect& lens);
void AddSphere(CarMesh& mesh, Vec3 c, Vec3 radii, int rings, int segments, const Rect& region);
// A mudguard arching over a wheel at centre c (only y and z are used for the
// arc; x is the guard's centre line), from angle a0 to a1 (radians, 0 = +z,
// pi/2 = straight up).
void AddMudguard(CarMesh& mesh, Vec3 c, float radius, float width, float a0, float a1, const Rect& region);
