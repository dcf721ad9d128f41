// The importer's rules, the same for every model format: the wheels (by name
// or from the geometry), the car's own frame from where they stand, the
// model in car units on the skeleton, warnings where the model looks like a
// common export mistake, and the car data file.
#include "tools/packlib/GltfImport.h"

#include "tools/packlib/CarRig.h"
#include "tools/packlib/GltfPaints.h"
#include "tools/packlib/ImportGeometry.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/WheelFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

namespace {

const char* const kRoleNames[kWheelRoles] = {"front-left", "front-right", "rear-left", "rear-right"};
const char* const kRoleOptions[kWheelRoles] = {"--wheel-fl", "--wheel-fr", "--wheel-rl", "--wheel-rr"};

bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Where each wheel and the whole model stand, in the model's space.
void WheelBoxes(const GltfScene& scene, const WheelPick& pick, Box wheels[kWheelRoles], Box* all)
{
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t v = 0; v < part.positions.size() / 3; ++v) all->Add(PointOf(part, v));
        for (size_t t = 0; t < pick.roles[i].size(); ++t) {
            const int role = pick.roles[i][t];
            if (role < 0) continue;
            for (int k = 0; k < 3; ++k) wheels[role].Add(PointOf(part, part.indices[t * 3 + k]));
        }
    }
}

// Left and right of both axles on the same side: a rear pair named the other
// way round from the front one swaps, so that the wheels make a rectangle.
void MatchSides(WheelPick* pick, Box wheels[kWheelRoles])
{
    const Vec front = Sub(wheels[kWheelFL].Centre(), wheels[kWheelFR].Centre());
    const Vec rear = Sub(wheels[kWheelRL].Centre(), wheels[kWheelRR].Centre());
    if (Dot(front, rear) >= 0.0) return;
    std::swap(wheels[kWheelRL], wheels[kWheelRR]);
    for (std::vector<int>& roles : pick->roles) {
        for (int& r : roles) r = r == kWheelRL ? kWheelRR : r == kWheelRR ? kWheelRL : r;
    }
}

// The car's axes in the model's space: forward from the rear axle to the
// front, up across the wheel rectangle on the side where the body is, and
// left completing them as the skeleton needs (x = left, y = up, z = forward).
bool CarFrame(const Box wheels[kWheelRoles], const Box& all, Vec axes[3], std::string* error)
{
    // The wheel boxes must not be empty; ImportCar checks that before calling.
    const Vec c[4] = {wheels[0].Centre(), wheels[1].Centre(), wheels[2].Centre(), wheels[3].Centre()};
    const Vec forward = Sub(Mul(Add(c[kWheelFL], c[kWheelFR]), 0.5), Mul(Add(c[kWheelRL], c[kWheelRR]), 0.5));
    const Vec side = Sub(Mul(Add(c[kWheelFL], c[kWheelRL]), 0.5), Mul(Add(c[kWheelFR], c[kWheelRR]), 0.5));
    // The limits are relative to the model's diagonal, so they hold for a model in millimetres as
    // well as one in metres.
    const double size = Length(Sub(all.hi, all.lo));
    if (Length(forward) < 1e-6 * size || Length(side) < 1e-6 * size) {
        return Fail(error, "the wheels do not stand at the corners of the car: the front and rear pairs, or the left and right "
                           "pairs, are at the same place");
    }
    // Forward z and side x give up y. The length of the product is both lengths times the sine of
    // the angle between them, so the test below refuses angles with a sine under 0.001.
    Vec up = Cross(forward, side);
    if (Length(up) < 1e-3 * Length(forward) * Length(side)) return Fail(error, "the four wheels stand in one line");
    up = Mul(up, 1.0 / Length(up));
    // The body stands above the wheel centres; with left and right named the
    // other way round, the cross product points down.
    const Vec wheelMiddle = Mul(Add(Add(c[0], c[1]), Add(c[2], c[3])), 0.25);
    if (Dot(Sub(all.Centre(), wheelMiddle), up) < 0.0) up = Mul(up, -1.0);
    // The product is already at right angles to forward, so this removes only rounding.
    Vec f = Sub(forward, Mul(up, Dot(forward, up)));
    f = Mul(f, 1.0 / Length(f));
    // Left is computed from up and forward and not taken from side, which may be slanted or point
    // the wrong way. That keeps the axes at right angles and right-handed, so the car is turned
    // but never mirrored.
    axes[0] = Cross(up, f);
    axes[1] = up;
    axes[2] = f;
    return true;
}

struct Placed {
    Vec origin{0, 0, 0};
    Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double scale = 1.0;
    Vec shift{0, 0, 0};
    Vec Apply(const Vec& p) const
    {
        const Vec d = Sub(p, origin);
        return Add({Dot(axes[0], d) * scale, Dot(axes[1], d) * scale, Dot(axes[2], d) * scale}, shift);
    }
    // Directions are only turned. The axes are unit vectors at right angles, so a normal keeps its
    // length.
    Vec Turn(const Vec& n) const { return {Dot(axes[0], n), Dot(axes[1], n), Dot(axes[2], n)}; }
};

// A model in the car's own frame (one that tarvo-pack exported) stays as it
// stands unless a length is asked for; any other is turned, scaled to the
// length, centred across and along, and set with its lowest wheel point on
// the ground.
bool PlaceCar(const GltfScene& scene, const ImportOptions& options, const WheelPick& pick, const Box wheels[kWheelRoles], const Box& all,
              Placed* place, float* length, std::string* error)
{
    const auto frame = scene.carNumbers.find("carFrame");
    const bool keep = frame != scene.carNumbers.end() && frame->second == 1.0 && !options.length;
    *length = options.length ? *options.length : options.defaultLength;
    if (!keep) {
        if (!CarFrame(wheels, all, place->axes, error)) return false;
        place->origin = all.Centre();
    }
    if (!(*length >= 0.1f && *length <= 100.0f)) return Fail(error, "the length must be between 0.1 and 100 car units");
    Box turned;
    for (const GltfPart& part : scene.parts) {
        for (size_t v = 0; v < part.positions.size() / 3; ++v) turned.Add(place->Apply(PointOf(part, v)));
    }
    const double ownLength = turned.hi[2] - turned.lo[2];
    if (!(ownLength > 0.0)) return Fail(error, "the model has no length along its wheels' direction");
    if (keep) {
        *length = static_cast<float>(ownLength);
        return true;
    }
    place->scale = *length / ownLength;
    double lowestWheel = 1e300;
    Box placed;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t v = 0; v < part.positions.size() / 3; ++v) placed.Add(place->Apply(PointOf(part, v)));
        for (size_t t = 0; t < pick.roles[i].size(); ++t) {
            if (pick.roles[i][t] < 0) continue;
            for (int k = 0; k < 3; ++k) lowestWheel = std::min(lowestWheel, place->Apply(PointOf(part, part.indices[t * 3 + k]))[1]);
        }
    }
    const Vec middle = placed.Centre();
    place->shift = {-middle[0], -lowestWheel, -middle[2]};
    return true;
}

Box PlacedBox(const Placed& place, const Box& b)
{
    Box out;
    for (int i = 0; i < 8; ++i) out.Add(place.Apply({i & 1 ? b.hi[0] : b.lo[0], i & 2 ? b.hi[1] : b.lo[1], i & 4 ? b.hi[2] : b.lo[2]}));
    return out;
}

// Named wheels that cannot be wheels: not round from the side, or not at
// their corner. A name from an option is refused (it would make a broken
// car); one from the name table is only warned about.
bool CheckNamedWheels(const WheelPick& pick, const Placed& place, const Box wheels[kWheelRoles], const Box& all, ImportReport* report,
                      std::string* error)
{
    const Box car = PlacedBox(place, all);
    for (int r = 0; r < kWheelRoles; ++r) {
        const Box w = PlacedBox(place, wheels[r]);
        const Vec size = w.Size(), centre = w.Centre();
        const double diameter = std::max(size[1], size[2]);
        std::string problem;
        if (std::fabs(size[1] - size[2]) > 0.3 * diameter) {
            char text[96];
            std::snprintf(text, sizeof text, "is not round from the side (%.2f long, %.2f high)", size[2], size[1]);
            problem = text;
        } else if (std::fabs(centre[0]) < 0.1 * car.Size()[0] || (centre[2] > 0.0) != (r < 2)) {
            problem = "does not stand at its corner of the car";
        }
        if (problem.empty()) continue;
        if (pick.named[r]) {
            return Fail(error, std::string(kRoleOptions[r]) + " names a node that " + problem + ": name the wheel's own node");
        }
        report->notes.push_back(std::string("warning: the ") + kRoleNames[r] + " wheel, found by its name, " + problem);
    }
    return true;
}

// Warnings about what the model looks like: the common export mistakes.
void WarnAboutShape(const GltfScene& scene, const WheelPick& pick, const Placed& place, const Box wheels[kWheelRoles], bool keep,
                    ImportReport* report)
{
    // A half body: a Mirror modifier left unapplied.
    Box body;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t t = 0; t < pick.roles[i].size(); ++t) {
            if (pick.roles[i][t] >= 0) continue;
            for (int k = 0; k < 3; ++k) body.Add(place.Apply(PointOf(part, part.indices[t * 3 + k])));
        }
    }
    const double track = std::fabs(PlacedBox(place, wheels[kWheelFL]).Centre()[0] - PlacedBox(place, wheels[kWheelFR]).Centre()[0]);
    if (!body.empty && (body.lo[0] > -0.25 * track || body.hi[0] < 0.25 * track)) {
        report->notes.push_back("warning: the body covers one side of the wheel track only: a Mirror modifier not applied? In Blender, "
                                "export with Apply Modifiers ticked");
    }
    // Names whose left and right come out mirrored: with the car facing the
    // wheels named front, those named left stand on its right. Either pair
    // of names is the wrong way round; swapped front and rear turn the car.
    const auto x = [&](int role) { return PlacedBox(place, wheels[role]).Centre()[0]; };
    if (pick.byName && !keep && x(kWheelFL) < x(kWheelFR) && x(kWheelRL) < x(kWheelRR)) {
        report->notes.push_back("warning: facing the wheels named front, the wheels named left stand on the right: the front and rear "
                                "names (or left and right) look swapped. The car drives toward the wheels named front; if that is its "
                                "back, swap the front and rear names");
    }
    // A car type exported by tarvo-pack, edited and exported again without its settings.
    int joints = 0;
    for (const GltfNode& node : scene.nodes) {
        for (const char* name : CarJointNames()) joints += node.name.compare(0, std::strlen(name), name) == 0 ? 1 : 0;
    }
    if (joints >= kJointCount - 2 && scene.carNumbers.empty()) {
        report->notes.push_back("warning: the model looks like a car type exported by tarvo-pack but carries none of its settings (name, "
                                "length, driving): in Blender, export with Include Custom Properties ticked; defaults were used");
    }
}

// The rig's joints from where the wheels stand: the left of each pair is the
// one on +x, whatever the model called it.
std::vector<Ms3dJointOut> RigFor(const Placed& place, const Box wheels[kWheelRoles], int jointOfRole[kWheelRoles])
{
    const auto centreOf = [&](int role) {
        const Vec c = PlacedBox(place, wheels[role]).Centre();
        return RigPoint{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    };
    const int joints[kWheelRoles] = {kFrontWheelL, kFrontWheelR, kRearWheelL, kRearWheelR};
    std::copy(joints, joints + kWheelRoles, jointOfRole);
    RigPoint fl = centreOf(kWheelFL), fr = centreOf(kWheelFR), rl = centreOf(kWheelRL), rr = centreOf(kWheelRR);
    if (fl.x < fr.x) {
        std::swap(fl, fr);
        std::swap(jointOfRole[kWheelFL], jointOfRole[kWheelFR]);
    }
    if (rl.x < rr.x) {
        std::swap(rl, rr);
        std::swap(jointOfRole[kWheelRL], jointOfRole[kWheelRR]);
    }
    WheelCentres centres;
    centres.frontLeft = fl;
    centres.frontRight = fr;
    centres.rearLeft = rl;
    centres.rearRight = rr;
    return CarRig(centres);
}

// The triangles on their joints, each vertex written once per joint that
// uses it; groups without triangles left out (the loader takes a group's
// joint from its first triangle).
void BuildModel(const GltfScene& scene, const WheelPick& pick, const Placed& place, const PaintAtlas& atlas, const int jointOfRole[kWheelRoles],
                Ms3dModelOut* model)
{
    model->groups.resize(kJointCount);
    for (int j = 0; j < kJointCount; ++j) {
        model->groups[j].name = CarJointNames()[j];
        model->groups[j].materialIndex = 0;
    }
    Ms3dMaterialOut material;
    material.name = "paint";
    model->materials.push_back(material);
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        std::map<std::pair<uint32_t, int>, uint16_t> written;
        const auto vertex = [&](uint32_t v, int joint) {
            const auto found = written.find({v, joint});
            if (found != written.end()) return found->second;
            const Vec p = place.Apply(PointOf(part, v));
            Ms3dVertexOut out;
            for (int k = 0; k < 3; ++k) out.position[k] = static_cast<float>(p[k]);
            out.boneId = static_cast<int8_t>(joint);
            model->vertices.push_back(out);
            return written[{v, joint}] = static_cast<uint16_t>(model->vertices.size() - 1);
        };
        for (size_t t = 0; t < pick.roles[i].size(); ++t) {
            const int role = pick.roles[i][t];
            const int joint = role >= 0 ? jointOfRole[role] : kBody;
            Ms3dTriangleOut tri;
            const uint32_t* corner = &part.indices[t * 3];
            const Vec a = PointOf(part, corner[0]), b = PointOf(part, corner[1]), c = PointOf(part, corner[2]);
            Vec face = place.Turn(Cross(Sub(b, a), Sub(c, a)));
            const double faceLength = Length(face);
            face = faceLength > 0.0 ? Mul(face, 1.0 / faceLength) : Vec{0, 1, 0};
            for (int k = 0; k < 3; ++k) {
                tri.vertexIndices[k] = vertex(corner[k], joint);
                const Vec n = part.normals.empty() ? face
                                                   : place.Turn({part.normals[corner[k] * 3], part.normals[corner[k] * 3 + 1],
                                                                 part.normals[corner[k] * 3 + 2]});
                for (int d = 0; d < 3; ++d) tri.vertexNormals[k][d] = static_cast<float>(n[d]);
                const std::array<float, 2>& uv = atlas.uvs[i][corner[k]];
                tri.s[k] = uv[0];
                tri.t[k] = 1.0f - uv[1];  // the file's t runs up the texture
            }
            tri.groupIndex = static_cast<uint8_t>(joint);
            model->groups[joint].triangleIndices.push_back(static_cast<uint16_t>(model->triangles.size()));
            model->triangles.push_back(tri);
        }
    }
    std::vector<Ms3dGroupOut> groups;
    for (Ms3dGroupOut& g : model->groups) {
        if (g.triangleIndices.empty()) continue;
        const uint8_t index = static_cast<uint8_t>(groups.size());
        for (uint16_t t : g.triangleIndices) model->triangles[t].groupIndex = index;
        groups.push_back(std::move(g));
    }
    model->groups = std::move(groups);
}

// Returns null when no types are known; of two equally near types the earlier one wins.
const CarTypeRef* Nearest(const std::vector<CarTypeRef>& known, float length)
{
    const CarTypeRef* best = nullptr;
    for (const CarTypeRef& k : known) {
        if (best == nullptr || std::fabs(k.length - length) < std::fabs(best->length - length)) best = &k;
    }
    return best;
}

// Later sources override earlier ones: the defaults, the known type nearest in length, the numbers
// stored in the model, and last the options.
bool Parameters(const GltfScene& scene, const ImportOptions& options, const std::vector<CarTypeRef>& known, float length,
                ImportReport* report, std::string* error)
{
    CarFileParams p;
    if (const CarTypeRef* near = Nearest(known, length)) {
        p = near->params;
        report->nearestType = near->fileName;
    }
    // The geometry is written at its final size, so the percentage of the nearest type must not be
    // carried over.
    p.scale = 100;
    // A number outside its range is ignored, not clamped: a steerSpeed of 300 leaves the earlier
    // value. The check comes before the cast because converting a double that does not fit the
    // field is undefined. Fractions are cut off, so 12.7 becomes 12.
    const auto number = [&](const char* key, double low, double high, auto* field) {
        const auto it = scene.carNumbers.find(key);
        if (it != scene.carNumbers.end() && it->second >= low && it->second <= high) {
            *field = static_cast<std::remove_reference_t<decltype(*field)>>(it->second);
        }
    };
    number("mass", 1, 1e9, &p.mass);
    number("maxThrottle", 0, 1e9, &p.maxThrottle);
    number("steerSpeed", 0, 255, &p.steerSpeed);
    number("maxSteer", 0, 255, &p.maxSteer);
    // The upper limit is the largest 32-bit value with bit 0 clear.
    number("flags", 0, 4294967294.0, &p.flags);
    if (options.mass) p.mass = *options.mass;
    if (options.maxThrottle) p.maxThrottle = *options.maxThrottle;
    if (options.steerSpeed) p.steerSpeed = *options.steerSpeed;
    if (options.maxSteer) p.maxSteer = *options.maxSteer;
    if (options.flags) p.flags = *options.flags;
    // Checked after all sources are merged, since the bit may come from any of them.
    if ((p.flags & 1u) != 0) return Fail(error, "flags with bit 0 set make a file Tarvo refuses");
    if (p.mass <= 0) return Fail(error, "the mass must be positive");
    p.name = !options.name.empty() ? options.name : !scene.carName.empty() ? scene.carName : options.fallbackName;
    // The name field in the file is 40 bytes wide and keeps one for the NUL. Cutting here makes
    // the report show the name as it is stored.
    if (p.name.size() > 39) {
        report->notes.push_back("the name is cut to 39 bytes");
        p.name.resize(39);
    }
    if (p.name.empty()) p.name = "Imported car";
    report->params = p;
    return true;
}

}  // namespace

bool ImportCar(const GltfScene& scene, const ImportOptions& options, const std::vector<CarTypeRef>& known, std::vector<uint8_t>* car,
               ImportReport* report, std::string* error)
{
    *report = ImportReport{};
    size_t triangles = 0;
    for (const GltfPart& part : scene.parts) triangles += part.indices.size() / 3;
    if (triangles == 0) return Fail(error, "the model has no triangles; its nodes are: " + NodeList(scene));
    WheelPick pick;
    if (!FindWheels(scene, options, &pick, error)) return false;
    report->notes = scene.notes;
    if (!pick.summary.empty()) report->notes.push_back(pick.summary);
    Box wheels[kWheelRoles];
    Box all;
    WheelBoxes(scene, pick, wheels, &all);
    MatchSides(&pick, wheels);

    Placed place;
    float length = 0.0f;
    if (!PlaceCar(scene, options, pick, wheels, all, &place, &length, error)) return false;
    const auto frame = scene.carNumbers.find("carFrame");
    const bool keep = frame != scene.carNumbers.end() && frame->second == 1.0;
    if (pick.byName && !keep && !CheckNamedWheels(pick, place, wheels, all, report, error)) return false;
    WarnAboutShape(scene, pick, place, wheels, keep, report);

    // Paints first: they decide the texture coordinates.
    PaintAtlas atlas;
    if (!BuildPaints(scene, options, &atlas, error)) return false;
    Ms3dModelOut model;
    int jointOfRole[kWheelRoles];
    model.joints = RigFor(place, wheels, jointOfRole);
    BuildModel(scene, pick, place, atlas, jointOfRole, &model);
    if (model.vertices.size() > kMaxModelVertices) {
        return Fail(error, "the model has more than " + std::to_string(kMaxModelVertices) +
                               " vertices, the most a car model holds: reduce it (in Blender, with a Decimate modifier)");
    }

    report->length = length;
    report->paints = static_cast<int>(atlas.paints.size());
    report->atlasSize = atlas.size;
    report->notes.insert(report->notes.end(), atlas.notes.begin(), atlas.notes.end());
    if (!Parameters(scene, options, known, length, report, error)) return false;

    std::vector<LumpOut> lumps(1);
    lumps[0].bytes = WriteMs3d(model);
    for (LumpOut& paint : atlas.paints) lumps.push_back(std::move(paint));
    *car = WriteCarFile(report->params, lumps);
    return true;
}
