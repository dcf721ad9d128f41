// Wheels by name, by an axle's name split by side, or from the geometry: the
// pieces of a model and the tests that make a piece a wheel.
#include "tools/packlib/WheelFinder.h"

#include "tools/packlib/ImportGeometry.h"

#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

namespace {

// Decides for each triangle of a model which of the four wheels it belongs to, if any. FindWheels
// gives nodes role bits from the options and the name table, lets parts inherit them, and stops
// there if parts with triangles cover all four roles. Otherwise it clears those roles and goes by
// shape: the mesh is cut into connected pieces, round ones near the ground become candidates, and
// one is picked per corner of the footprint. A role is a number from 0 to 3, and a mask holds 1 <<
// role for one or more roles.
constexpr int kAllRoles = 15;
// Front-left, front-right, rear-left and rear-right are bits 1, 2, 4 and 8, so the front pair is
// 3, the rear pair 12 and all roles 15.
const int kFrontPair = (1 << kWheelFL) | (1 << kWheelFR);
const int kRearPair = (1 << kWheelRL) | (1 << kWheelRR);

// Both arrays are indexed by role number, so their order must follow the role constants.
const char* const kRoleNames[kWheelRoles] = {"front-left", "front-right", "rear-left", "rear-right"};
const char* const kRoleOptions[kWheelRoles] = {"--wheel-fl", "--wheel-fr", "--wheel-rl", "--wheel-rr"};

bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Case and separators ignored; for the name table also copy numbers
// ("Wheel.FL.001", "Wheel1").
std::string Normalise(const std::string& name, bool dropNumber = true)
{
    std::string out;
    for (char c : name) {
        // Bytes other than ASCII letters and digits are dropped, so "Wheel.FL.001" becomes
        // "wheelfl001" and then, with numbers dropped, "wheelfl". A name with no such letters or
        // digits comes out empty.
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    }
    while (dropNumber && !out.empty() && out.back() >= '0' && out.back() <= '9') out.pop_back();
    return out;
}

// Normalised names and the roles they give, as a bit per role: one wheel, or
// both wheels of an axle ("FrontWheels").
const std::map<std::string, int>& NameTable()
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        const std::vector<std::string> words = {"wheel", "tire", "tyre"};
        const std::vector<std::vector<std::string>> axles = {{"front", "f"}, {"rear", "back", "r", "b"}};
        const std::vector<std::vector<std::string>> sides = {{"left", "l"}, {"right", "r"}};
        for (int a = 0; a < 2; ++a) {
            for (int s = 0; s < 2; ++s) {
                // Axle 0 is front and side 0 is left, so rear-right is 1 << (1 * 2 + 1), which is
                // 8. This must agree with the role constants.
                const int role = 1 << (a * 2 + s);
                for (const std::string& axle : axles[a]) {
                    for (const std::string& side : sides[s]) {
                        // Both short ("fl"), both long ("frontleft"), or Blender's
                        // mirror form, a long axle and a short side ("front.l").
                        const bool shortForm = axle.size() == 1 && side.size() == 1;
                        // A one-letter axle with a long side, such as "fleft", gets no entry.
                        if (axle.size() == 1 && !shortForm) continue;
                        for (const std::string& w : words) {
                            for (const std::string& place : {axle + side, side + axle}) {
                                // A long axle with a short side is entered in that order alone:
                                // "frontl" but not "lfront".
                                if (side.size() == 1 && !shortForm && place == side + axle) continue;
                                t[w + place] = role;
                                t[place + w] = role;
                            }
                            if (!shortForm) {
                                // The wheel word may also stand in the middle: "frontwheelleft"
                                // and "frontwheell", and with both words long, "leftwheelfront".
                                t[axle + w + side] = role;
                                if (side.size() > 1) t[side + w + axle] = role;
                            }
                        }
                    }
                }
            }
        }
        for (const std::string w : {"wheels", "tires", "tyres"}) {
            for (const std::string axle : {"front", "rear", "back"}) {
                // Plural words with an axle but no side give two bits, which SplitAxles later
                // shares out by position.
                const int pair = axle == std::string("front") ? kFrontPair : kRearPair;
                t[axle + w] = pair;
                t[w + axle] = pair;
            }
        }
        return t;
    }();
    return table;
}

// Names that say "a wheel" without saying which: numbered wheels, and the
// primitive a modeller starts a wheel from.
bool IsWheelWord(const std::string& name)
{
    static const std::set<std::string> words = {"wheel", "wheels", "tire", "tires", "tyre", "tyres", "cylinder", "rim", "rims"};
    return words.count(Normalise(name)) != 0;
}

// Gives -1 for an empty mask and for one with several bits, so an axle's mask has no single role
// here.
int RoleOfMask(int mask)
{
    for (int r = 0; r < kWheelRoles; ++r) {
        if (mask == 1 << r) return r;
    }
    return -1;
}

bool OneWheelOrAxle(int mask) { return RoleOfMask(mask) >= 0 || mask == kFrontPair || mask == kRearPair; }

// A part's value: that of its nearest node (itself or above) with one.
template <typename T>
T Inherited(const GltfScene& scene, const std::vector<T>& perNode, int node, T none)
{
    // The nearest node wins, so a wheel named below a "FrontWheels" group keeps its own role. The
    // depth limit ends the walk even if the parent links form a loop.
    for (int n = node, depth = 0; n >= 0 && depth <= 256; n = scene.nodes[n].parent, ++depth) {
        if (perNode[n] != none) return perNode[n];
    }
    return none;
}

// Each node's roles as bits: the options first, then the table for roles no
// option names. The same node named for two roles holds both.
bool NodeMasks(const GltfScene& scene, const ImportOptions& options, std::vector<int>* masks, WheelPick* pick, std::string* error)
{
    masks->assign(scene.nodes.size(), 0);
    for (int r = 0; r < kWheelRoles; ++r) {
        if (options.wheelNodes[r].empty()) continue;
        pick->named[r] = true;
        bool found = false;
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            // Numbers count here, unlike in the name table, so an option can tell "Wheel.001" from
            // "Wheel.002". Every node that matches gets the bit, not just the first.
            if (scene.nodes[n].name == options.wheelNodes[r] || Normalise(scene.nodes[n].name, false) == Normalise(options.wheelNodes[r], false)) {
                (*masks)[n] |= 1 << r;
                found = true;
            }
        }
        if (!found) {
            return Fail(error, std::string(kRoleOptions[r]) + " names \"" + options.wheelNodes[r] +
                                   "\", which the model does not have; its nodes are: " + NodeList(scene));
        }
    }
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        const int mask = (*masks)[n];
        // A node the options name keeps exactly the roles they gave it; its own name is not looked
        // up.
        if (mask != 0 && OneWheelOrAxle(mask)) continue;
        if (mask != 0) {
            return Fail(error, "one node, \"" + scene.nodes[n].name + "\", is named for wheels of different axles; a node may hold one "
                               "wheel or both wheels of one axle");
        }
        const auto it = NameTable().find(Normalise(scene.nodes[n].name));
        if (it == NameTable().end()) continue;
        bool optionNamed = false;
        // A table entry is dropped whole if an option names any of its roles. With --wheel-fl
        // given, a node called "FrontWheels" gets nothing from its name, not even front-right.
        for (int r = 0; r < kWheelRoles; ++r) optionNamed = optionNamed || ((it->second >> r & 1) != 0 && pick->named[r]);
        if (!optionNamed) (*masks)[n] = it->second;
    }
    return true;
}

// A triangle of a part.
struct TriangleRef {
    int part = 0;
    int triangle = 0;
};

// A connected piece of the model: triangles that share corners, where
// corners at the same place count as shared.
struct Piece {
    std::vector<TriangleRef> triangles;
    Box box;
    std::string name;  // the node it hangs on
    int index = 0;     // its number among the pieces of that node
    int of = 1;
};

Vec Corner(const GltfScene& scene, const TriangleRef& t, int k)
{
    const GltfPart& part = scene.parts[t.part];
    return PointOf(part, part.indices[static_cast<size_t>(t.triangle) * 3 + k]);
}

// Union-find over the vertices of all parts together: vertices at the same place are joined first
// within each part's pass, then the corners of each triangle. Each root that a triangle reaches
// becomes one piece, so every piece has at least one triangle, which later code relies on when it
// reads triangles[0].
std::vector<Piece> SplitIntoPieces(const GltfScene& scene, const Box& all)
{
    std::vector<size_t> first(scene.parts.size() + 1, 0);
    // Running totals turn a part's own vertex number into one for the whole model: with parts of
    // 100 and 50 vertices, vertex 3 of the second is 103.
    for (size_t i = 0; i < scene.parts.size(); ++i) first[i + 1] = first[i] + scene.parts[i].positions.size() / 3;
    std::vector<size_t> parent(first.back());
    std::iota(parent.begin(), parent.end(), size_t{0});
    const auto find = [&parent](size_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    const auto join = [&](size_t a, size_t b) { parent[find(a)] = find(b); };
    // Corners within a millionth of the model's size are the same corner.
    const double cell = std::max(1e-9, Length(all.Size()) * 1e-6);
    std::unordered_map<uint64_t, size_t> seen;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t v = 0; v < part.positions.size() / 3; ++v) {
            uint64_t key = 1469598103934665603ull;
            // Positions are rounded to the cell grid, measured from the model's low corner, and
            // mixed into one key. Seams store a corner several times under different indices, and
            // without this step a tyre would fall apart along them.
            for (int k = 0; k < 3; ++k) key = (key ^ static_cast<uint64_t>(std::llround((part.positions[v * 3 + k] - all.lo[k]) / cell))) * 1099511628211ull;
            // The map spans all parts, so a wheel divided into several parts, by material for
            // instance, still comes out as one piece.
            const auto it = seen.emplace(key, first[i] + v);
            if (!it.second) join(first[i] + v, it.first->second);
        }
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            join(first[i] + part.indices[t], first[i] + part.indices[t + 1]);
            join(first[i] + part.indices[t], first[i] + part.indices[t + 2]);
        }
    }
    std::map<size_t, size_t> pieceOf;
    std::vector<Piece> pieces;
    std::map<std::string, int> perName;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        const GltfPart& part = scene.parts[i];
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            const size_t root = find(first[i] + part.indices[t]);
            auto it = pieceOf.find(root);
            if (it == pieceOf.end()) {
                it = pieceOf.emplace(root, pieces.size()).first;
                pieces.emplace_back();
                pieces.back().name = scene.nodes[part.node].name;
                // Counted from 1 per name, so nodes that share a name share the numbering. A piece
                // that spans several nodes takes the name of the one its first triangle hangs on.
                pieces.back().index = ++perName[pieces.back().name];
            }
            Piece& piece = pieces[it->second];
            piece.triangles.push_back({static_cast<int>(i), static_cast<int>(t / 3)});
            for (int k = 0; k < 3; ++k) piece.box.Add(PointOf(part, part.indices[t + k]));
        }
    }
    // The totals are known only once every piece has been made, hence a second pass.
    for (Piece& p : pieces) p.of = perName[p.name];
    return pieces;
}

// The model's axes as a view: up, along (the car's length) and across.
struct View {
    int up = 1, along = 2, across = 0;
    int upSign = 1;
    double Height(const Vec& p) const { return upSign * p[up]; }
};

// How a piece looks from the side.
struct SideView {
    double bottom = 0.0, height = 0.0, length = 0.0, width = 0.0;
    Vec centre{0, 0, 0};
};

SideView SideOf(const Box& b, const View& v)
{
    SideView s;
    // The smaller of the two ends, because a negative upSign would turn the box's high side into
    // its bottom.
    s.bottom = std::min(v.Height(b.lo), v.Height(b.hi));
    s.height = b.Size()[v.up];
    s.length = b.Size()[v.along];
    s.width = b.Size()[v.across];
    s.centre = b.Centre();
    return s;
}

// Round from the side: about as high as long, and no corner sticking out of
// the circle (a box's corners stand 1.41 radii out).
bool RoundFromTheSide(const GltfScene& scene, const std::vector<TriangleRef>& triangles, const Box& box, const View& v)
{
    const SideView s = SideOf(box, v);
    const double diameter = std::max(s.height, s.length);
    // Written as a negated comparison so that a NaN diameter is refused along with zero. Height
    // 0.6 and length 0.5 pass, as they differ by 0.1 and 0.12 is allowed.
    if (!(diameter > 0.0) || std::fabs(s.height - s.length) > 0.2 * diameter) return false;
    // 1.15 radii leaves room for slightly uneven wheels. For a diameter of 0.6 the limit is 0.345,
    // while the corner of a square that size lies 0.424 out.
    const double limit = 0.5 * diameter * 1.15;
    for (const TriangleRef& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const Vec p = Corner(scene, t, k);
            const double dh = p[v.up] - s.centre[v.up], dl = p[v.along] - s.centre[v.along];
            if (dh * dh + dl * dl > limit * limit) return false;
        }
    }
    return true;
}

struct Candidate {
    std::vector<TriangleRef> triangles;
    Box box;
    std::string label;
};

Box BoxOf(const GltfScene& scene, const std::vector<TriangleRef>& triangles)
{
    Box b;
    for (const TriangleRef& t : triangles) {
        for (int k = 0; k < 3; ++k) b.Add(Corner(scene, t, k));
    }
    return b;
}

// Wheel-sized, round, near the ground; an axle piece (two wheels and what
// joins them) is split by side first.
void AddCandidates(const GltfScene& scene, const Piece& piece, const Box& all, const View& v, std::vector<Candidate>* out)
{
    const SideView model = SideOf(all, v);
    const SideView s = SideOf(piece.box, v);
    const double middle = all.Centre()[v.across];
    const std::string label = "\"" + piece.name + "\"" + (piece.of > 1 ? " (piece " + std::to_string(piece.index) + " of " + std::to_string(piece.of) + ")" : "");
    std::vector<Candidate> halves;
    // Too wide for one wheel and lying across the model's middle: taken as an axle. The factor 1.2
    // matches the width limit in wheelSized below, so a piece left whole for its width is not
    // refused for it later.
    if (s.width > 1.2 * std::max(s.height, s.length) && piece.box.lo[v.across] < middle && piece.box.hi[v.across] > middle) {
        // Triangles across the middle (the axle itself) stay with the body.
        Candidate sides[2];
        for (const TriangleRef& t : piece.triangles) {
            // Counts the triangle's corners below the middle: 3 puts it on one side, 0 on the
            // other, and 1 or 2 leave it out of both halves.
            int below = 0;
            for (int k = 0; k < 3; ++k) below += Corner(scene, t, k)[v.across] < middle ? 1 : 0;
            if (below == 3) sides[0].triangles.push_back(t);
            else if (below == 0) sides[1].triangles.push_back(t);
        }
        for (int i = 0; i < 2; ++i) {
            sides[i].label = label + (i == 0 ? ", one side" : ", other side");
            halves.push_back(std::move(sides[i]));
        }
    } else {
        halves.push_back(Candidate{piece.triangles, piece.box, label});
    }
    for (Candidate& c : halves) {
        if (c.triangles.empty()) continue;
        // Measured again because half an axle has a smaller box than its piece, and the tests
        // below must see the half alone.
        c.box = BoxOf(scene, c.triangles);
        const SideView w = SideOf(c.box, v);
        const double diameter = std::max(w.height, w.length);
        const bool onTheGround = w.bottom - model.bottom <= 0.15 * model.height;
        // All limits scale with the model's height, so its units don't matter. A car 1.4 high
        // accepts diameters from 0.14 to 1.26 and wheel bottoms up to 0.21 above its lowest point.
        const bool wheelSized = diameter >= 0.1 * model.height && diameter <= 0.9 * model.height && w.width <= 1.2 * diameter;
        if (onTheGround && wheelSized && RoundFromTheSide(scene, c.triangles, c.box, v)) out->push_back(std::move(c));
    }
}

struct Found {
    Candidate wheels[kWheelRoles];
    std::string why;  // when not found
};

// Compares size, place along the car and height above ground, but not the distance across, since
// PickCorners has already put the two on opposite sides. For wheels 0.6 in diameter the centres
// may differ by 0.15 along the car and 0.09 in height.
bool Mirrored(const Candidate& a, const Candidate& b, const View& v)
{
    const SideView p = SideOf(a.box, v), q = SideOf(b.box, v);
    const double d = std::max(std::max(p.height, p.length), std::max(q.height, q.length));
    return std::fabs(p.height - q.height) <= 0.15 * d && std::fabs(p.centre[v.along] - q.centre[v.along]) <= 0.25 * d &&
           std::fabs(p.centre[v.up] - q.centre[v.up]) <= 0.15 * d;
}

// The four corner wheels among the candidates: in each quarter of the
// footprint the largest, ends and sides from the model's box.
bool PickCorners(const std::vector<Candidate>& candidates, const Box& all, const View& v, int frontSign, Found* found)
{
    const Vec middle = all.Centre();
    const double halfLength = 0.5 * all.Size()[v.along], halfWidth = 0.5 * all.Size()[v.across];
    const Candidate* best[kWheelRoles] = {};
    for (const Candidate& c : candidates) {
        const Vec centre = c.box.Centre();
        const double along = (centre[v.along] - middle[v.along]) * frontSign, across = centre[v.across] - middle[v.across];
        // Pieces close to either centre line belong to no corner. In a car 4 long and 1.8 wide,
        // that is within 0.4 of the middle lengthwise or 0.135 across.
        if (std::fabs(along) < 0.2 * halfLength || std::fabs(across) < 0.15 * halfWidth) continue;
        // Front or rear picks 0 or 2, and the side adds 0 or 1, so behind the middle on the
        // negative side gives 3. Left here simply means the positive side of the across axis.
        const int role = (along > 0 ? 0 : 2) + (across > 0 ? 0 : 1);
        // The tallest wins, and on a tie the earlier candidate stays. The pointers reach into
        // candidates, which must not change until the winners are copied at the end.
        if (best[role] == nullptr || c.box.Size()[v.up] > best[role]->box.Size()[v.up]) best[role] = &c;
    }
    std::string missing;
    for (int r = 0; r < kWheelRoles; ++r) {
        if (best[r] == nullptr) missing += std::string(missing.empty() ? "" : ", ") + kRoleNames[r];
    }
    if (!missing.empty()) {
        found->why = std::to_string(candidates.size()) + " round pieces stand near the ground, none at the " + missing + " corner";
        // True when one side lacks both its wheels and the other has at least one; with no wheel
        // on either side the hint is left out.
        const bool oneSide = (best[kWheelFL] == nullptr && best[kWheelRL] == nullptr) != (best[kWheelFR] == nullptr && best[kWheelRR] == nullptr);
        if (oneSide) found->why += " (half a car: a Mirror modifier not applied? In Blender, export with Apply Modifiers ticked)";
        return false;
    }
    if (!Mirrored(*best[kWheelFL], *best[kWheelFR], v) || !Mirrored(*best[kWheelRL], *best[kWheelRR], v)) {
        found->why = "the round pieces at the corners are not mirrored left and right";
        return false;
    }
    for (int r = 0; r < kWheelRoles; ++r) found->wheels[r] = *best[r];
    return true;
}

// Rims, hubs and bolts: pieces inside a wheel's box ride with it.
void AddWhatLiesInside(const std::vector<Piece>& pieces, Found* found)
{
    std::set<std::pair<int, int>> taken;
    for (const Candidate& w : found->wheels) {
        for (const TriangleRef& t : w.triangles) taken.insert({t.part, t.triangle});
    }
    for (const Piece& p : pieces) {
        // Looking up the first triangle is enough to skip a piece that became a wheel whole. An
        // axle split in two spans both sides, so it does not fit inside one wheel's box below.
        if (taken.count({p.triangles[0].part, p.triangles[0].triangle}) != 0) continue;
        for (Candidate& w : found->wheels) {
            // A twentieth of the box's diagonal on every side, so a hub cap or bolt that stands
            // out a little still counts. A wheel of 0.6 by 0.6 by 0.2 allows about 0.044.
            const double margin = 0.05 * Length(w.box.Size());
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && p.box.lo[k] >= w.box.lo[k] - margin && p.box.hi[k] <= w.box.hi[k] + margin;
            if (!inside) continue;
            w.triangles.insert(w.triangles.end(), p.triangles.begin(), p.triangles.end());
            // Each piece goes to one wheel at most. The wheel's box is not enlarged, so the order
            // of the pieces cannot make a wheel swallow its surroundings step by step.
            break;
        }
    }
}

// The views to try: y up as glTF has it, then z up as Blender models it;
// the car's length along the longer of the two others unless the front is given.
std::vector<View> ViewsToTry(const Box& all, int frontAxis)
{
    std::vector<View> views;
    for (const int up : {1, 2}) {
        // The front cannot point up, so a front along y leaves only the z-up view, one along z
        // only the y-up view, and one along x leaves both.
        if (up == frontAxis) continue;
        View v;
        v.up = up;
        const int a = 0, b = up == 1 ? 2 : 1;
        if (frontAxis >= 0) v.along = frontAxis;
        else v.along = all.Size()[b] >= all.Size()[a] ? b : a;
        // The axis numbers 0, 1 and 2 add up to 3, so this is the one left over: up 1 and along 2
        // give across 0.
        v.across = 3 - v.up - v.along;
        views.push_back(v);
    }
    return views;
}

// Tries each view, and writes roles only after four matching corners are found, so a failed
// attempt leaves pick as it was. FindWheels must already have sized pick->roles and set every
// entry to -1, since triangles of no wheel are not touched here.
bool FindInGeometry(const GltfScene& scene, const ImportOptions& options, WheelPick* pick, std::string* why)
{
    Box all;
    for (const GltfPart& part : scene.parts) {
        for (size_t v = 0; v < part.positions.size() / 3; ++v) all.Add(PointOf(part, v));
    }
    const std::vector<Piece> pieces = SplitIntoPieces(scene, all);
    int frontAxis = -1, frontSign = 1;
    // The result needs no check because FindWheels refuses a malformed front before coming here.
    if (!options.front.empty()) ParseAxis(options.front, &frontAxis, &frontSign);
    // Pieces on nodes that say "wheel" without saying which are tried alone first.
    std::vector<int> wheelWord(scene.nodes.size(), 0);
    for (size_t n = 0; n < scene.nodes.size(); ++n) wheelWord[n] = IsWheelWord(scene.nodes[n].name) ? 1 : 0;
    std::vector<char> worded(pieces.size(), 0);
    bool anyWorded = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A piece is judged by the part of its first triangle, and the word may stand on any node
        // above it, such as a group called "wheels".
        worded[i] = Inherited(scene, wheelWord, scene.parts[pieces[i].triangles[0].part].node, 0) != 0 ? 1 : 0;
        anyWorded = anyWorded || worded[i] != 0;
    }
    for (const View& v : ViewsToTry(all, frontAxis)) {
        const int sign = frontAxis >= 0 ? frontSign : 1;
        // Pass 0 takes only the worded pieces and pass 1 takes all of them; without any worded
        // piece, pass 0 is skipped.
        for (int pass = anyWorded ? 0 : 1; pass < 2; ++pass) {
            std::vector<Candidate> candidates;
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (pass == 0 && worded[i] == 0) continue;
                AddCandidates(scene, pieces[i], all, v, &candidates);
            }
            Found found;
            if (!PickCorners(candidates, all, v, sign, &found)) {
                // Keeps the reason from the first attempt, which is the most likely view, rather
                // than the last one tried.
                if (why->empty()) *why = found.why;
                continue;
            }
            AddWhatLiesInside(pieces, &found);
            for (int r = 0; r < kWheelRoles; ++r) {
                for (const TriangleRef& t : found.wheels[r].triangles) pick->roles[t.part][t.triangle] = r;
            }
            pick->frontAxis = v.along;
            pick->frontSign = sign;
            const char axisName[3] = {'x', 'y', 'z'};
            pick->summary = "wheels found in the geometry:";
            for (int r = 0; r < kWheelRoles; ++r) pick->summary += std::string(r == 0 ? " " : ", ") + kRoleNames[r] + " " + found.wheels[r].label;
            pick->summary += std::string("; front toward ") + (sign > 0 ? "+" : "-") + axisName[v.along] + ", up " + axisName[v.up] +
                             (frontAxis >= 0 ? "" : std::string(" (give --front ") + (sign > 0 ? "-" : "+") + axisName[v.along] +
                                                        " if the car drives backwards)");
            return true;
        }
    }
    return false;
}

// A node named for both wheels of an axle: its triangles split by side, the
// lower half along its widest axis taken as the left wheel. Which side is
// left is settled later from where the wheels stand.
void SplitAxles(const GltfScene& scene, const std::vector<int>& partMask, WheelPick* pick)
{
    for (const int pair : {kFrontPair, kRearPair}) {
        Box box;
        std::vector<TriangleRef> triangles;
        for (size_t i = 0; i < scene.parts.size(); ++i) {
            // Only parts whose mask is exactly this pair are split; parts with a single role got
            // it in FindWheels, which has to fill pick->roles before this runs.
            if (partMask[i] != pair) continue;
            for (size_t t = 0; t < scene.parts[i].indices.size() / 3; ++t) triangles.push_back({static_cast<int>(i), static_cast<int>(t)});
        }
        box = BoxOf(scene, triangles);
        if (box.empty) continue;
        const Vec size = box.Size();
        // Two wheels on an axle lie furthest apart across the car, so the widest axis separates
        // them. Equal sizes go to the lower axis number.
        const int axis = size[0] >= size[1] && size[0] >= size[2] ? 0 : size[1] >= size[2] ? 1 : 2;
        const double middle = box.Centre()[axis];
        const int left = pair == kFrontPair ? kWheelFL : kWheelRL;
        for (const TriangleRef& t : triangles) {
            // The mean of the corners decides, so each triangle goes whole to one side and the
            // shaft is shared between the wheels, unlike in AddCandidates.
            const double c = (Corner(scene, t, 0)[axis] + Corner(scene, t, 1)[axis] + Corner(scene, t, 2)[axis]) / 3.0;
            pick->roles[t.part][t.triangle] = c < middle ? left : left + 1;
        }
    }
}

}  // namespace

bool ParseAxis(const std::string& text, int* axis, int* sign)
{
    if (text.size() != 2 || (text[0] != '+' && text[0] != '-')) return false;
    // Setting this bit turns an ASCII capital into its small letter, so "+X" and "+x" mean the
    // same.
    const char c = static_cast<char>(text[1] | 0x20);
    if (c < 'x' || c > 'z') return false;
    *axis = c - 'x';
    *sign = text[0] == '+' ? 1 : -1;
    return true;
}

std::string NodeList(const GltfScene& scene)
{
    std::string list;
    size_t shown = 0;
    for (const GltfNode& node : scene.nodes) {
        // Keeps error messages readable for large models: 65 nodes print as 60 names and "5 more".
        if (shown == 60) {
            list += ", ... (" + std::to_string(scene.nodes.size() - shown) + " more)";
            break;
        }
        list += (shown == 0 ? "\"" : ", \"") + node.name + "\"";
        ++shown;
    }
    return list.empty() ? "none" : list;
}

// Gives -1 both for a name not in the table and for one that means a whole axle.
int WheelRoleOfName(const std::string& name)
{
    const auto it = NameTable().find(Normalise(name));
    return it == NameTable().end() ? -1 : RoleOfMask(it->second);
}

bool FindWheels(const GltfScene& scene, const ImportOptions& options, WheelPick* pick, std::string* error)
{
    *pick = WheelPick{};
    // Checked before anything else, so a bad --front is reported even when names alone would
    // settle the wheels.
    if (!options.front.empty()) {
        int axis = 0, sign = 0;
        if (!ParseAxis(options.front, &axis, &sign)) return Fail(error, "--front must be +x, -x, +y, -y, +z or -z");
    }
    std::vector<int> masks;
    if (!NodeMasks(scene, options, &masks, pick, error)) return false;
    pick->roles.resize(scene.parts.size());
    std::vector<int> partMask(scene.parts.size());
    int covered = 0;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        partMask[i] = Inherited(scene, masks, scene.parts[i].node, 0);
        const int role = RoleOfMask(partMask[i]);
        pick->roles[i].assign(scene.parts[i].indices.size() / 3, role);
        // Only parts with triangles count, so a wheel node with no geometry cannot satisfy its
        // role.
        if (!scene.parts[i].indices.empty()) covered |= partMask[i];
    }
    if (covered == kAllRoles) {
        SplitAxles(scene, partMask, pick);
        pick->byName = true;
        return true;
    }
    // Names give too few: the geometry decides every wheel.
    for (size_t i = 0; i < scene.parts.size(); ++i) pick->roles[i].assign(scene.parts[i].indices.size() / 3, -1);
    std::string why;
    if (FindInGeometry(scene, options, pick, &why)) return true;
    std::string missing;
    for (int r = 0; r < kWheelRoles; ++r) {
        // Reached only when covered lacks some role, so the list of missing wheels in the message
        // is never empty.
        if ((covered >> r & 1) == 0) missing += std::string(missing.empty() ? "" : ", ") + kRoleNames[r];
    }
    return Fail(error, "no " + missing + " wheel found: no node is named for it (names such as wheel_fl, Wheel.Front.L or FrontLeftWheel), "
                       "and the geometry shows no four round pieces at the lower corners" + (why.empty() ? "" : " (" + why + ")") +
                       ". The model's nodes are: " + NodeList(scene) +
                       ". Name the wheel nodes with --wheel-fl, --wheel-fr, --wheel-rl and --wheel-rr (one node for both wheels of an axle "
                       "is split by side), or give --front if the car's length is along another axis.");
}
