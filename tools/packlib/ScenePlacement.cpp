// Node transforms and vertex placement for the model readers.
#include "tools/packlib/ScenePlacement.h"

#include <cmath>
#include <unordered_map>

// Copies the vertices a mesh's triangles use out of shared source lists and into a part, through a
// node's transform. KeepUsedVertices runs first: it rewrites the corners and returns the source
// index of each kept vertex. PlaceVertices walks that list in the same order for every attribute,
// so entry v belongs to new corner number v. Matrices hold column c, row r at m[c * 4 + r], so
// Multiply(a, b) applies b first, then a.
Transform Multiply(const Transform& a, const Transform& b)
{
    Transform r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    }
    return r;
}

double Determinant(const Transform& world)
{
    const double* t = world.m;
    // Expanded along the first row, which column-major storage puts at t[0], t[4] and t[8]. Scales
    // of 2, 3 and 4 give 24; flipping one axis gives -24.
    return t[0] * (t[5] * t[10] - t[9] * t[6]) - t[4] * (t[1] * t[10] - t[9] * t[2]) + t[8] * (t[1] * t[6] - t[5] * t[2]);
}

bool IsFinite(const Transform& t)
{
    for (double v : t.m) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

std::vector<uint32_t> KeepUsedVertices(std::vector<uint32_t>* tris)
{
    std::unordered_map<uint32_t, uint32_t> renumbered;
    std::vector<uint32_t> used;
    for (uint32_t& corner : *tris) {
        // The new number is the size of used before the push, which is the place the vertex then
        // takes. Corners 7, 9, 7 become 0, 1, 0 and used holds 7, 9.
        const auto it = renumbered.emplace(corner, static_cast<uint32_t>(used.size()));
        if (it.second) used.push_back(corner);
        corner = it.first->second;
    }
    return used;
}

namespace {

bool PlacePositions(const std::vector<double>& pos, const std::vector<uint32_t>& used, const Transform& world, GltfPart* part,
                    std::string* error)
{
    const double* t = world.m;
    part->positions.resize(used.size() * 3);
    for (size_t v = 0; v < used.size(); ++v) {
        const double* p = &pos[static_cast<size_t>(used[v]) * 3];
        for (int r = 0; r < 3; ++r) {
            part->positions[v * 3 + r] = static_cast<float>(t[r] * p[0] + t[4 + r] * p[1] + t[8 + r] * p[2] + t[12 + r]);
            // Tested after the narrowing to float, since a double such as 1e39 is finite yet
            // beyond float's range.
            if (!std::isfinite(part->positions[v * 3 + r])) {
                *error = "a vertex lands at a position that is not finite";
                return false;
            }
        }
    }
    return true;
}

// Normals through the inverse transpose of the node's transform.
void PlaceNormals(const std::vector<double>& normals, const std::vector<uint32_t>& used, const Transform& world, GltfPart* part)
{
    const double* t = world.m;
    const double det = Determinant(world);
    // A transform that flattens has no inverse, so part->normals stays as it came.
    if (det == 0.0) return;
    const double inv[9] = {(t[5] * t[10] - t[6] * t[9]) / det,  (t[6] * t[8] - t[4] * t[10]) / det, (t[4] * t[9] - t[5] * t[8]) / det,
                           (t[2] * t[9] - t[1] * t[10]) / det,  (t[0] * t[10] - t[2] * t[8]) / det, (t[1] * t[8] - t[0] * t[9]) / det,
                           (t[1] * t[6] - t[2] * t[5]) / det,   (t[2] * t[4] - t[0] * t[6]) / det,  (t[0] * t[5] - t[1] * t[4]) / det};
    part->normals.resize(used.size() * 3);
    for (size_t v = 0; v < used.size(); ++v) {
        const double* m = &normals[static_cast<size_t>(used[v]) * 3];
        double n[3];
        for (int r = 0; r < 3; ++r) n[r] = inv[r * 3] * m[0] + inv[r * 3 + 1] * m[1] + inv[r * 3 + 2] * m[2];
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int r = 0; r < 3; ++r) {
            part->normals[v * 3 + r] = len > 1e-12 && std::isfinite(len) ? static_cast<float>(n[r] / len) : (r == 1 ? 1.0f : 0.0f);
        }
    }
}

}  // namespace

bool PlaceVertices(const VertexLists& in, const std::vector<uint32_t>& used, const Transform& world, GltfPart* part, std::string* error)
{
    if (!PlacePositions(*in.positions, used, world, part, error)) return false;
    if (in.normals != nullptr) PlaceNormals(*in.normals, used, world, part);
    if (in.uvs != nullptr) {
        for (uint32_t v : used) {
            // Appended, while positions are resized to fit, so part->uvs must be empty on entry
            // for the two to line up.
            part->uvs.insert(part->uvs.end(), {static_cast<float>((*in.uvs)[v * 2]), static_cast<float>((*in.uvs)[v * 2 + 1])});
        }
    }
    return true;
}
