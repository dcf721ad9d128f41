// The shared pieces of the car-type definitions.
#include "tools/cargen/CarKit.h"

#include <utility>

// Assembles the parts that car types share, above all the closed car. BuildClosed sets the wheel
// arches on the body before AddBody lofts it, then adds cabin, bumpers, mirrors and wheels to the
// same mesh. Pieces attach to whatever mesh.joint holds, so each helper sets it first. Paired
// parts are built on +x and copied by MirrorX, which swaps joints through this table: entry i is
// the twin of joint i.
const std::vector<int> kMirrorJoints = {kRoot, kFrontAxle, kRearAxle, kChassis, kHitch, kKnuckleR, kKnuckleL,
                                        kRearWheelR, kRearWheelL, kFrontWheelR, kFrontWheelL, kBody};

namespace {

// Adds both wheel arches of the placement to a body.
void ArchesFor(BodySpec& body, const WheelPlacement& w, float clearance)
{
    // Replaces any arches already set.
    body.arches = {ArchSpec{w.rearZ, w.rearRadius, w.rearRadius + clearance},
                   ArchSpec{w.frontZ, w.frontRadius, w.frontRadius + clearance}};
}

// Bumpers across both ends and door mirrors at the foot of the windscreen.
void AddBumpersAndMirrors(CarMesh& mesh, const BodySpec& body, float mirrorZ, const Rect& bumper)
{
    mesh.joint = kBody;
    const float nose = body.zNose;
    const float tail = body.zTail;
    // Width is sampled just inside the end, where the body is fuller, and the bumper overhangs it
    // by 0.03.
    const float wn = body.halfWidth(nose - 0.05f) + 0.03f;
    const float wt = body.halfWidth(tail + 0.05f) + 0.03f;
    const float yn = body.bottom(nose) + 0.02f;
    const float yt = body.bottom(tail) + 0.02f;
    AddBox(mesh, V(-wn, yn, nose - 0.14f), V(wn, yn + 0.15f, nose + 0.06f), bumper);
    AddBox(mesh, V(-wt, yt, tail - 0.06f), V(wt, yt + 0.15f, tail + 0.14f), bumper);
    if (mirrorZ == 0.0f) return;
    // Marks where the new geometry starts, so only the mirror is copied to -x.
    const size_t first = mesh.size();
    const float w = body.halfWidth(mirrorZ);
    const float y = BodySurfaceY(body, w * 0.9f, mirrorZ);
    AddBox(mesh, V(w * 0.9f, y + 0.06f, mirrorZ - 0.04f), V(w + 0.1f, y + 0.15f, mirrorZ + 0.04f), Region::Trim);
    mesh.MirrorX(first, kMirrorJoints);
}

}  // namespace

Rgb Col(int hex)
{
    // 0xc8202a gives 200, 32 and 42 over 255, about 0.78, 0.13 and 0.16.
    return Rgb{((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f};
}

Paint MakePaint(const char* name, int body, int roof, int accent, Livery livery)
{
    Paint p;
    p.name = name;
    p.body = Col(body);
    p.roof = Col(roof);
    p.accent = Col(accent);
    p.livery = livery;
    return p;
}

// Centres sit one radius above y = 0, so tyres touch the ground. The joint ends as kBody for
// whatever is added next.
void AddWheels(CarMesh& mesh, const WheelPlacement& w, const WheelSpec& front, const WheelSpec& rear)
{
    const size_t first = mesh.size();
    mesh.joint = kFrontWheelL;
    AddWheel(mesh, V(w.frontX, w.frontRadius, w.frontZ), front);
    mesh.joint = kRearWheelL;
    AddWheel(mesh, V(w.rearX, w.rearRadius, w.rearZ), rear);
    mesh.MirrorX(first, kMirrorJoints);
    mesh.joint = kBody;
}

CabinSpec Cabin(std::vector<CabinStation> stations, std::vector<CabinBand> bands, float baseFactor)
{
    CabinSpec c;
    c.stations = std::move(stations);
    c.bands = std::move(bands);
    c.baseFactor = baseFactor;
    return c;
}

// Changes car.body by giving it arches.
void BuildClosed(CarDesign& d, ClosedCar& car)
{
    ArchesFor(car.body, car.wheels, car.archClearance);
    d.wheels = car.wheels;
    d.mesh.joint = kBody;
    d.layout = AddBody(d.mesh, car.body);
    AddCabin(d.mesh, car.body, car.cabin);
    AddBumpersAndMirrors(d.mesh, car.body, car.mirrorZ, Region::Trim);
    AddWheels(d.mesh, car.wheels, car.front, car.rear);
}

WheelSpec Wheel(float radius, float halfWidth, float rim)
{
    WheelSpec w;
    w.radius = radius;
    w.halfWidth = halfWidth;
    w.rimRadius = rim;
    return w;
}
