// Builds the per-corner normals and the MilkShape record of a modelled car.
#include "tools/cargen/Mesh.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

// Collects triangles and turns them into a MilkShape record. Tri stamps the current joint,
// smoothing set and crease on each triangle, so these are set before a part is added. MirrorX and
// QuarterTurn then rework everything from a given index to the end of the list. ToMs3d first
// indexes the triangles by welded corner, then emits them with averaged normals.
Vec3 FaceNormalTimesArea(const MeshTri& t)
{
    // The length is twice the area, so sums of these vectors let large faces weigh more.
    return Cross(t.c[1].p - t.c[0].p, t.c[2].p - t.c[0].p);
}

// Positions are welded on a 1/4096 grid: close enough for shared loft
// vertices, far coarser than anything modelled.
std::tuple<int64_t, int64_t, int64_t> Key(Vec3 p)
{
    // For example 0.5 and 0.5001 both give 2048. Two points closer than that can still part if a
    // rounding boundary lies between them.
    return {std::llround(p.x * 4096.0), std::llround(p.y * 4096.0), std::llround(p.z * 4096.0)};
}

}  // namespace

void CarMesh::Tri(const Corner& a, const Corner& b, const Corner& c)
{
    MeshTri t;
    t.c[0] = a;
    t.c[1] = b;
    t.c[2] = c;
    t.joint = joint;
    t.smooth = smooth;
    t.crease = crease;
    // Collapsed loft sections leave slivers without area: they would only
    // carry meaningless normals.
    if (Length(FaceNormalTimesArea(t)) < 1e-7f) return;
    tris_.push_back(t);
}

void CarMesh::Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d)
{
    // Each half passes the area test by itself, so a quad with one collapsed edge still leaves one
    // triangle.
    Tri(a, b, c);
    Tri(a, c, d);
}

void CarMesh::MirrorX(size_t first, const std::vector<int>& jointMap)
{
    // Fixed before the loop, since the copies land in the same list and would otherwise be
    // mirrored in turn without end.
    const size_t end = tris_.size();
    for (size_t i = first; i < end; ++i) {
        MeshTri t = tris_[i];
        // Negating x turns the triangle inside out; swapping two corners makes it face outward
        // again.
        std::swap(t.c[1], t.c[2]);
        for (Corner& c : t.c) c.p.x = -c.p.x;
        // A joint outside the map stays as it is. The smoothing set is kept too, so halves that
        // meet on x = 0 with the same joint are shaded as one surface.
        if (t.joint >= 0 && t.joint < static_cast<int>(jointMap.size())) t.joint = jointMap[t.joint];
        tris_.push_back(t);
    }
}

void CarMesh::QuarterTurn(size_t first, float x, float z)
{
    for (size_t i = first; i < tris_.size(); ++i) {
        for (Corner& c : tris_[i].c) {
            const float dx = c.p.x - x;
            const float dz = c.p.z - z;
            // Both offsets are read before either coordinate is written. An offset of (1, 0)
            // becomes (0, -1), and (0, 1) becomes (1, 0).
            c.p.x = x + dz;
            c.p.z = z - dx;
        }
    }
}

Ms3dModelOut CarMesh::ToMs3d(int atlasSize, const std::vector<Ms3dJointOut>& joints,
                             const std::vector<const char*>& groupNames) const
{
    // Corners that share a welded position, per joint and smoothing set.
    using PosKey = std::tuple<int, int, std::tuple<int64_t, int64_t, int64_t>>;
    std::map<PosKey, std::vector<size_t>> sharing;
    std::vector<Vec3> faceNormals(tris_.size());
    for (size_t i = 0; i < tris_.size(); ++i) {
        faceNormals[i] = FaceNormalTimesArea(tris_[i]);
        for (const Corner& c : tris_[i].c) sharing[{tris_[i].joint, tris_[i].smooth, Key(c.p)}].push_back(i);
    }

    Ms3dModelOut model;
    model.joints = joints;
    std::map<std::pair<int, std::tuple<int64_t, int64_t, int64_t>>, uint16_t> vertexIndex;
    std::map<int, size_t> groupOfJoint;
    const float scale = 1.0f / static_cast<float>(atlasSize);

    for (size_t i = 0; i < tris_.size(); ++i) {
        const MeshTri& t = tris_[i];
        const Vec3 own = Normalized(faceNormals[i]);
        // Compared with the cosine between two face normals: at 40 degrees the limit is about
        // 0.77, so faces 30 degrees apart (0.87) blend and faces at right angles (0) do not.
        const float limit = std::cos(t.crease * kPi / 180.0f);
        Ms3dTriangleOut out;
        for (int k = 0; k < 3; ++k) {
            const Corner& c = t.c[k];
            Vec3 sum;
            for (size_t other : sharing[{t.joint, t.smooth, Key(c.p)}]) {
                if (Dot(Normalized(faceNormals[other]), own) >= limit) sum = sum + faceNormals[other];
            }
            // The face's own normal steps in when nothing passed the limit or the sum cancelled
            // out.
            const Vec3 n = Length(sum) > 0.0f ? Normalized(sum) : own;
            out.vertexNormals[k][0] = n.x;
            out.vertexNormals[k][1] = n.y;
            out.vertexNormals[k][2] = n.z;
            // The model's t axis is drawn as 1 - t.
            out.s[k] = c.u * scale;
            out.t[k] = 1.0f - c.v * scale;

            // The smoothing set is not in the key: normals and texture coordinates are stored per
            // triangle corner, so a vertex carries just position and joint.
            const auto key = std::make_pair(t.joint, Key(c.p));
            auto found = vertexIndex.find(key);
            if (found == vertexIndex.end()) {
                Ms3dVertexOut v;
                v.position[0] = c.p.x;
                v.position[1] = c.p.y;
                v.position[2] = c.p.z;
                v.boneId = static_cast<int8_t>(t.joint);
                // Vertex and triangle indices are 16 bits wide, which bounds the size of a model.
                found = vertexIndex.emplace(key, static_cast<uint16_t>(model.vertices.size())).first;
                model.vertices.push_back(v);
            }
            out.vertexIndices[k] = found->second;
        }
        auto group = groupOfJoint.find(t.joint);
        // Groups are numbered in the order their joints first appear, not by joint number.
        if (group == groupOfJoint.end()) {
            Ms3dGroupOut g;
            g.name = t.joint < static_cast<int>(groupNames.size()) ? groupNames[t.joint] : "part";
            g.materialIndex = 0;
            group = groupOfJoint.emplace(t.joint, model.groups.size()).first;
            model.groups.push_back(g);
        }
        out.groupIndex = static_cast<uint8_t>(group->second);
        // Wraps into 1 to 32, so set 40 is written as 9. The normals above already used the full
        // number.
        out.smoothingGroup = static_cast<uint8_t>(1 + t.smooth % 32);
        model.groups[group->second].triangleIndices.push_back(static_cast<uint16_t>(model.triangles.size()));
        model.triangles.push_back(out);
    }

    Ms3dMaterialOut paint;
    paint.name = "paint";
    paint.texture = "paint.tga";
    model.materials.push_back(paint);
    return model;
}
