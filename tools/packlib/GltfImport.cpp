// The glTF importer: wheels by name, the car's own frame from where its wheels
// stand, the model in car units on the skeleton, and the car data file.
#include "tools/packlib/GltfImport.h"

#include "tools/packlib/CarRig.h"
#include "tools/packlib/GltfPaints.h"
#include "tools/packlib/Ms3dWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <type_traits>

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Mul(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed: x cross y gives z. CarFrame depends on this order of operands for its signs.
Vec Cross(const Vec& a, const Vec& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Case and separators ignored; for the name table also Blender's copy
// numbers ("Wheel.FL.001").
std::string Normalise(const std::string& name, bool dropNumber = true)
{
    // "Wheel.FL.001" becomes "wheelfl001" and then, with dropNumber, "wheelfl". The options
    // compare without dropping numbers, so that "Wheel1" and "Wheel2" stay different nodes. A name
    // without ASCII letters or digits becomes empty.
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    }
    while (dropNumber && !out.empty() && out.back() >= '0' && out.back() <= '9') out.pop_back();
    return out;
}

// Maps normalised names to wheel roles. It is built once, on first use, from the combinations of
// axle, side and wheel word, so a new synonym needs only a new entry in the lists.
const std::map<std::string, int>& NameTable()
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        const std::vector<std::string> words = {"wheel", "tire", "tyre"};
        const std::vector<std::vector<std::string>> axles = {{"front", "f"}, {"rear", "back", "r", "b"}};
        const std::vector<std::vector<std::string>> sides = {{"left", "l"}, {"right", "r"}};
        for (int a = 0; a < 2; ++a) {
            for (int s = 0; s < 2; ++s) {
                // The roles run front-left, front-right, rear-left, rear-right: rear and right
                // give 1 * 2 + 1 = 3. The role tables below and the wheel arrays share this order.
                const int role = a * 2 + s;
                for (const std::string& axle : axles[a]) {
                    for (const std::string& side : sides[s]) {
                        const bool shortForm = axle.size() == 1 && side.size() == 1;
                        // A single letter is accepted only beside another single letter, so
                        // "wheelfl" is in the table and "wheelfrontl" is not. The short forms do
                        // not clash: "rl" and "lr" both mean rear-left.
                        if (axle.size() == 1 && !shortForm) continue;
                        if (side.size() == 1 && !shortForm) continue;
                        for (const std::string& w : words) {
                            for (const std::string& place : {axle + side, side + axle}) {
                                t[w + place] = role;
                                t[place + w] = role;
                            }
                            // With full words the wheel word may also stand in the middle, as in
                            // "frontwheelleft".
                            if (!shortForm) {
                                t[axle + w + side] = role;
                                t[side + w + axle] = role;
                            }
                        }
                    }
                }
            }
        }
        return t;
    }();
    return table;
}

// The quoted node names for error messages, cut after 60: a model of 100 nodes ends in "... (40
// more)".
std::string NodeList(const GltfScene& scene)
{
    std::string list;
    size_t shown = 0;
    for (const GltfNode& node : scene.nodes) {
        if (shown == 60) {
            list += ", ... (" + std::to_string(scene.nodes.size() - shown) + " more)";
            break;
        }
        list += (shown == 0 ? "\"" : ", \"") + node.name + "\"";
        ++shown;
    }
    return list.empty() ? "none" : list;
}

const char* const kRoleNames[kWheelRoles] = {"front-left", "front-right", "rear-left", "rear-right"};
const char* const kRoleOptions[kWheelRoles] = {"--wheel-fl", "--wheel-fr", "--wheel-rl", "--wheel-rr"};

// Each node's wheel role (-1 none), by the options or by the table.
bool NodeRoles(const GltfScene& scene, const ImportOptions& options, std::vector<int>* roles, std::string* error)
{
    roles->assign(scene.nodes.size(), -1);
    // Marks the roles given by an option; the name table must not add further nodes to those.
    bool named[kWheelRoles] = {};
    for (int r = 0; r < kWheelRoles; ++r) {
        if (options.wheelNodes[r].empty()) continue;
        named[r] = true;
        bool found = false;
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            // All nodes that match take the role, so a wheel may be made of several nodes.
            if (scene.nodes[n].name == options.wheelNodes[r] || Normalise(scene.nodes[n].name, false) == Normalise(options.wheelNodes[r], false)) {
                (*roles)[n] = r;
                found = true;
            }
        }
        if (!found) {
            return Fail(error, std::string(kRoleOptions[r]) + " names \"" + options.wheelNodes[r] +
                                   "\", which the model does not have; its nodes are: " + NodeList(scene));
        }
    }
    const std::map<std::string, int>& table = NameTable();
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        // A node chosen by an option keeps that role, whatever its name says.
        if ((*roles)[n] >= 0) continue;
        const auto it = table.find(Normalise(scene.nodes[n].name));
        // If --wheel-fl names "Disc", a node called "wheel_fl" gets no role of its own here.
        if (it != table.end() && !named[it->second]) (*roles)[n] = it->second;
    }
    return true;
}

// A part's role: that of its nearest node (itself or above) with one.
int PartRole(const GltfScene& scene, const std::vector<int>& roles, int node)
{
    // A mesh called "Rim" under "FrontLeftWheel" thus counts as part of that wheel. The depth
    // limit ends the walk should the parent links form a loop.
    for (int n = node, depth = 0; n >= 0 && depth <= 256; n = scene.nodes[n].parent, ++depth) {
        if (roles[n] >= 0) return roles[n];
    }
    return -1;
}

// The bounds start inside out, so the first point sets both corners. Centre on an empty box gives
// the origin, which means nothing, so empty has to be checked first.
struct Box {
    Vec lo{1e300, 1e300, 1e300};
    Vec hi{-1e300, -1e300, -1e300};
    bool empty = true;
    void Add(const Vec& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        empty = false;
    }
    // The middle of the extents, not the mean of the points, so a finely divided side does not
    // pull it over. The :: is needed because the member Add hides the vector function.
    Vec Centre() const { return Mul(::Add(lo, hi), 0.5); }
};

Vec PointOf(const GltfPart& part, size_t v) { return {part.positions[v * 3], part.positions[v * 3 + 1], part.positions[v * 3 + 2]}; }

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

// The move from model space to car space: subtract origin, project on the axes, scale, then add
// shift. The shift comes after scaling and is therefore in car units.
struct Placed {
    Vec origin;
    Vec axes[3];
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

int WheelRoleOfName(const std::string& name)
{
    const auto it = NameTable().find(Normalise(name));
    return it == NameTable().end() ? -1 : it->second;
}

// Finds the wheels, derives the placement from them, then builds skeleton, mesh and paints and
// writes the file. The report is cleared at the start and filled along the way, so after a failure
// it may be partly filled; car is assigned only at the end.
bool ImportCar(const GltfScene& scene, const ImportOptions& options, const std::vector<CarTypeRef>& known, std::vector<uint8_t>* car,
               ImportReport* report, std::string* error)
{
    *report = ImportReport{};
    std::vector<int> roles;
    if (!NodeRoles(scene, options, &roles, error)) return false;

    // Where the wheels and the whole model stand, in the model's space.
    Box wheels[kWheelRoles];
    Box all;
    std::vector<int> partRole(scene.parts.size());
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        partRole[i] = PartRole(scene, roles, part.node);
        for (size_t v = 0; v < part.positions.size() / 3; ++v) {
            all.Add(PointOf(part, v));
            // A wheel's box covers all parts with its role, such as a tyre and a rim.
            if (partRole[i] >= 0) wheels[partRole[i]].Add(PointOf(part, v));
        }
    }
    if (all.empty) return Fail(error, "the model has no triangles; its nodes are: " + NodeList(scene));
    std::string missing;
    // All missing wheels are gathered, so that one message names them together.
    for (int r = 0; r < kWheelRoles; ++r) {
        if (wheels[r].empty) missing += std::string(missing.empty() ? "" : ", ") + kRoleNames[r];
    }
    if (!missing.empty()) {
        return Fail(error, "no " + missing + " wheel found (wheel nodes are recognised by names such as wheel_fl, "
                           "wheel.front.left or FrontLeftWheel). The model's nodes are: " + NodeList(scene) +
                           ". Name the wheel nodes with --wheel-fl, --wheel-fr, --wheel-rl and --wheel-rr.");
    }

    // A model in the car's own frame (one that tarvo-pack exported) stays as
    // it stands unless a length is asked for; any other is turned, scaled and
    // set on the ground.
    Placed place;
    place.origin = {0, 0, 0};
    place.axes[0] = {1, 0, 0};
    place.axes[1] = {0, 1, 0};
    place.axes[2] = {0, 0, 1};
    const auto frame = scene.carNumbers.find("carFrame");
    // An explicit length turns this off, and the model is then oriented and scaled like any other.
    const bool keep = frame != scene.carNumbers.end() && frame->second == 1.0 && !options.length;
    float length = options.length ? *options.length : options.defaultLength;
    if (!keep) {
        if (!CarFrame(wheels, all, place.axes, error)) return false;
        place.origin = all.Centre();
    }
    // Written as a negated test so that NaN is refused too.
    if (!(length >= 0.1f && length <= 100.0f)) return Fail(error, "the length must be between 0.1 and 100 car units");
    // Measured with scale 1 and no shift, but already turned, so the length is taken along the car
    // even when it stands diagonally in the model.
    Box turned;
    for (const GltfPart& part : scene.parts) {
        for (size_t v = 0; v < part.positions.size() / 3; ++v) turned.Add(place.Apply(PointOf(part, v)));
    }
    const double ownLength = turned.hi[2] - turned.lo[2];
    if (!(ownLength > 0.0)) return Fail(error, "the model has no length along its wheels' direction");
    // A model 4 units long with a length of 3 asked for gets the scale 0.75. A kept model has its
    // own length reported instead.
    if (!keep) place.scale = length / ownLength;
    else length = static_cast<float>(ownLength);

    // Centred across and along, the lowest wheel point on the ground.
    double lowestWheel = 1e300;
    // This pass has the final scale but still no shift, which is worked out from its result.
    Box placed;
    Box placedWheels[kWheelRoles];
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t v = 0; v < part.positions.size() / 3; ++v) {
            const Vec p = place.Apply(PointOf(part, v));
            placed.Add(p);
            if (partRole[i] >= 0) {
                placedWheels[partRole[i]].Add(p);
                lowestWheel = std::min(lowestWheel, p[1]);
            }
        }
    }
    const Vec middle = placed.Centre();
    // The height comes from the wheels and not from the whole box, so a low-hanging body part does
    // not lift the car. With the lowest wheel point at -0.6 everything moves up by 0.6.
    if (!keep) place.shift = {-middle[0], -lowestWheel, -middle[2]};
    // The wheel boxes were measured before the shift was known; moving their corners saves another
    // pass over the vertices.
    for (Box& w : placedWheels) {
        w.lo = Add(w.lo, place.shift);
        w.hi = Add(w.hi, place.shift);
    }

    // The joints by where each wheel stands: the left of each pair is the one
    // on +x, whatever the model called it.
    const auto centreOf = [&](int role) {
        const Vec c = placedWheels[role].Centre();
        return RigPoint{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    };
    // The point and the joint are swapped together below, so a wheel's mesh follows its centre. A
    // wheel named front-left that stands at x = -0.7 beside one at 0.7 goes to kFrontWheelR. Each
    // axle is decided separately.
    int jointOfRole[kWheelRoles] = {kFrontWheelL, kFrontWheelR, kRearWheelL, kRearWheelR};
    WheelCentres centres;
    RigPoint fl = centreOf(kWheelFL), fr = centreOf(kWheelFR), rl = centreOf(kWheelRL), rr = centreOf(kWheelRR);
    if (fl.x < fr.x) {
        std::swap(fl, fr);
        std::swap(jointOfRole[kWheelFL], jointOfRole[kWheelFR]);
    }
    if (rl.x < rr.x) {
        std::swap(rl, rr);
        std::swap(jointOfRole[kWheelRL], jointOfRole[kWheelRR]);
    }
    centres.frontLeft = fl;
    centres.frontRight = fr;
    centres.rearLeft = rl;
    centres.rearRight = rr;

    // Paints first: they decide the texture coordinates.
    PaintAtlas atlas;
    if (!BuildPaints(scene, options, &atlas, error)) return false;

    Ms3dModelOut model;
    model.joints = CarRig(centres);
    // One group per joint for now, so that the joint number can be used as the group index while
    // triangles are added.
    model.groups.resize(kJointCount);
    for (int j = 0; j < kJointCount; ++j) {
        model.groups[j].name = CarJointNames()[j];
        model.groups[j].materialIndex = 0;
    }
    Ms3dMaterialOut material;
    material.name = "paint";
    model.materials.push_back(material);
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        // Parts without a wheel role all go to the body joint.
        const int joint = partRole[i] >= 0 ? jointOfRole[partRole[i]] : kBody;
        // A part's indices count from its own first vertex; with 100 vertices already in the
        // model, its corner 5 becomes 105.
        const size_t first = model.vertices.size();
        for (size_t v = 0; v < part.positions.size() / 3; ++v) {
            // Positions are written in the space of the whole car, not relative to the joint;
            // boneId alone ties a vertex to its joint.
            const Vec p = place.Apply(PointOf(part, v));
            Ms3dVertexOut out;
            for (int k = 0; k < 3; ++k) out.position[k] = static_cast<float>(p[k]);
            out.boneId = static_cast<int8_t>(joint);
            model.vertices.push_back(out);
        }
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            Ms3dTriangleOut tri;
            const uint32_t* corner = &part.indices[t];
            const Vec a = PointOf(part, corner[0]), b = PointOf(part, corner[1]), c = PointOf(part, corner[2]);
            // The flat normal for parts that bring none, from the winding of the corners. A
            // triangle without area has no direction and gets straight up, which avoids a division
            // by zero.
            Vec face = place.Turn(Cross(Sub(b, a), Sub(c, a)));
            const double faceLength = Length(face);
            face = faceLength > 0.0 ? Mul(face, 1.0 / faceLength) : Vec{0, 1, 0};
            for (int k = 0; k < 3; ++k) {
                tri.vertexIndices[k] = static_cast<uint16_t>(first + corner[k]);
                const Vec n = part.normals.empty() ? face
                                                   : place.Turn({part.normals[corner[k] * 3], part.normals[corner[k] * 3 + 1],
                                                                 part.normals[corner[k] * 3 + 2]});
                for (int d = 0; d < 3; ++d) tri.vertexNormals[k][d] = static_cast<float>(n[d]);
                // The coordinates come from the atlas, by part and vertex, because BuildPaints
                // decides where each texture lies.
                const std::array<float, 2>& uv = atlas.uvs[i][corner[k]];
                tri.s[k] = uv[0];
                tri.t[k] = 1.0f - uv[1];  // the file's t runs up the texture
            }
            tri.groupIndex = static_cast<uint8_t>(joint);
            // The size before the push is the index of the triangle added next.
            model.groups[joint].triangleIndices.push_back(static_cast<uint16_t>(model.triangles.size()));
            model.triangles.push_back(tri);
        }
    }
    // Groups without triangles are left out; the loader takes a group's joint
    // from its first triangle.
    std::vector<Ms3dGroupOut> groups;
    // With triangles on the four wheels and the body only, groups 7 to 11 become 0 to 4. The
    // triangles are renumbered before the group is moved away, since the loop reads its list.
    for (Ms3dGroupOut& g : model.groups) {
        if (g.triangleIndices.empty()) continue;
        const uint8_t index = static_cast<uint8_t>(groups.size());
        for (uint16_t t : g.triangleIndices) model.triangles[t].groupIndex = index;
        groups.push_back(std::move(g));
    }
    model.groups = std::move(groups);

    report->length = length;
    report->paints = static_cast<int>(atlas.paints.size());
    report->atlasSize = atlas.size;
    report->notes.insert(report->notes.end(), atlas.notes.begin(), atlas.notes.end());
    // The nearest known type is looked up by length, so this needs the final length and not the
    // one first asked for.
    if (!Parameters(scene, options, known, length, report, error)) return false;

    // The model must be lump 0 and the paints follow from lump 1, the order in which the exporter
    // reads a car.
    std::vector<LumpOut> lumps(1);
    lumps[0].bytes = WriteMs3d(model);
    for (LumpOut& paint : atlas.paints) lumps.push_back(std::move(paint));
    *car = WriteCarFile(report->params, lumps);
    return true;
}
