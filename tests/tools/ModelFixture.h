// Car models written here for the importer's tests, in glTF's own frame (y
// up, +z forward, metres): boxes and wheel cylinders put together in the
// shapes people's models come in, and a small binary glTF writer that lays
// their accessors out as the format's tables say, and OBJ and COLLADA text.
#pragma once

#include "tools/packlib/GltfImport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct P3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Mesh {
    std::vector<P3> points;
    std::vector<uint32_t> indices;
};

inline void Append(Mesh* to, const Mesh& from)
{
    const uint32_t base = static_cast<uint32_t>(to->points.size());
    to->points.insert(to->points.end(), from.points.begin(), from.points.end());
    for (uint32_t i : from.indices) to->indices.push_back(base + i);
}

inline void Quad(Mesh* m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m->indices.insert(m->indices.end(), {a, b, c, a, c, d}); }

// An axis-aligned box, faces outward.
inline Mesh Box(P3 lo, P3 hi)
{
    Mesh m;
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    Quad(&m, 0, 2, 3, 1);
    Quad(&m, 4, 5, 7, 6);
    Quad(&m, 0, 1, 5, 4);
    Quad(&m, 2, 6, 7, 3);
    Quad(&m, 0, 4, 6, 2);
    Quad(&m, 1, 3, 7, 5);
    return m;
}

// A closed cylinder about the x axis: a wheel, axle across the car.
inline Mesh Wheel(P3 centre, double radius, double halfWidth, int sides = 16)
{
    Mesh m;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * i / sides;
        for (double x : {-halfWidth, halfWidth}) m.points.push_back({centre.x + x, centre.y + radius * std::cos(a), centre.z + radius * std::sin(a)});
    }
    for (int i = 0; i < sides; ++i) {
        const uint32_t j = static_cast<uint32_t>((i + 1) % sides), k = static_cast<uint32_t>(i);
        Quad(&m, 2 * k, 2 * j, 2 * j + 1, 2 * k + 1);
    }
    for (uint32_t i = 1; i + 1 < static_cast<uint32_t>(sides); ++i) {
        m.indices.insert(m.indices.end(), {0, 2 * (i + 1), 2 * i});
        m.indices.insert(m.indices.end(), {1, 2 * i + 1, 2 * (i + 1) + 1});
    }
    return m;
}

// The car every shape below is made of: a 4 m body from 0.3 m to 1.4 m high,
// 1.8 m wide, and wheels of radius 0.35 m at x = +-0.8, z = +-1.4 (front at +z,
// left at +x). Wheel order: FL, FR, RL, RR.
constexpr double kRadius = 0.35, kHalfWidth = 0.12, kTrack = 0.8, kAxle = 1.4;
inline P3 WheelCentre(int w) { return {w % 2 == 0 ? kTrack : -kTrack, kRadius, w < 2 ? kAxle : -kAxle}; }
inline Mesh Body() { return Box({-0.9, 0.3, -2.0}, {0.9, 1.4, 2.0}); }
inline Mesh CarWheel(int w) { return Wheel(WheelCentre(w), kRadius, kHalfWidth); }

// What an import gave: the car file's bytes and report, or the refusal.
struct Imported {
    bool ok = false;
    std::string error;
    ImportReport report;
    std::vector<uint8_t> car;
};

// A binary glTF file put together accessor by accessor.
class GlbBuilder {
public:
    GlbBuilder() { doc_ = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", nlohmann::json::array()}}}}}; }

    nlohmann::json& doc() { return doc_; }

    // Positions as floats with their bounds; extra points that no triangle uses may follow.
    int Positions(const std::vector<P3>& points)
    {
        P3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        const size_t at = bin_.size();
        for (const P3& p : points) {
            for (double v : {p.x, p.y, p.z}) F32(static_cast<float>(v));
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        return Accessor(at, 5126, points.size(), "VEC3", {{"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}});
    }

    int Indices(const std::vector<uint32_t>& indices)
    {
        const size_t at = bin_.size();
        for (uint32_t i : indices) U32(i);
        return Accessor(at, 5125, indices.size(), "SCALAR", nlohmann::json::object());
    }

    // A mesh of primitives, each (positions accessor, indices accessor).
    int MeshOf(const std::vector<std::pair<int, int>>& primitives)
    {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& p : primitives) list.push_back({{"attributes", {{"POSITION", p.first}}}, {"indices", p.second}});
        doc_["meshes"].push_back({{"primitives", list}});
        return static_cast<int>(doc_["meshes"].size()) - 1;
    }

    int MeshOf(const Mesh& m) { return MeshOf({{Positions(m.points), Indices(m.indices)}}); }

    // A node at the scene's root (parent -1) or under a parent.
    int Node(const std::string& name, int mesh, int parent = -1)
    {
        nlohmann::json node = {{"name", name}};
        if (mesh >= 0) node["mesh"] = mesh;
        doc_["nodes"].push_back(node);
        const int index = static_cast<int>(doc_["nodes"].size()) - 1;
        if (parent < 0) doc_["scenes"][0]["nodes"].push_back(index);
        else doc_["nodes"][parent]["children"].push_back(index);
        return index;
    }

    // Header, JSON chunk padded with spaces, BIN chunk.
    std::vector<uint8_t> Glb()
    {
        doc_["buffers"] = {{{"byteLength", bin_.size()}}};
        std::string json = doc_.dump();
        while (json.size() % 4 != 0) json += ' ';
        std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
        const auto u32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        u32(2);
        u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin_.size()));
        u32(static_cast<uint32_t>(json.size()));
        u32(0x4E4F534A);
        out.insert(out.end(), json.begin(), json.end());
        u32(static_cast<uint32_t>(bin_.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin_.begin(), bin_.end());
        return out;
    }

private:
    int Accessor(size_t at, int componentType, size_t count, const char* type, nlohmann::json extra)
    {
        doc_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bin_.size() - at}});
        extra["bufferView"] = doc_["bufferViews"].size() - 1;
        extra["componentType"] = componentType;
        extra["count"] = count;
        extra["type"] = type;
        doc_["accessors"].push_back(extra);
        return static_cast<int>(doc_["accessors"].size()) - 1;
    }

    void F32(float v)
    {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bin_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    nlohmann::json doc_;
    std::vector<uint8_t> bin_;
};

// Text formats for the Assimp reader.
inline std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// One object per (name, mesh), each wearing its material; vertex numbers run
// on across objects, from 1.
inline std::string Obj(const std::vector<std::pair<std::string, Mesh>>& objects, const std::vector<std::string>& materials)
{
    std::string text = "# written by the test\nmtllib car.mtl\n";
    size_t base = 1;
    for (size_t o = 0; o < objects.size(); ++o) {
        const Mesh& m = objects[o].second;
        text += "o " + objects[o].first + "\n";
        for (const P3& p : m.points) text += "v " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + "\n";
        // Texture coordinates from where each point stands along and up the car.
        for (const P3& p : m.points) text += "vt " + Num((p.z + 2.0) / 4.0) + " " + Num(p.y / 1.4) + "\n";
        text += "usemtl " + materials[o] + "\n";
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            text += "f";
            for (int k = 0; k < 3; ++k) {
                const std::string n = std::to_string(base + m.indices[i + k]);
                text += " " + n + "/" + n;
            }
            text += "\n";
        }
        base += m.points.size();
    }
    return text;
}

// A COLLADA document with one mesh of one triangle list, under one node
// whose matrix is given (row by row, as COLLADA writes it), Z up.
inline std::string Dae(const Mesh& m, const std::string& nodeName, const char* matrix)
{
    std::string positions, indices;
    for (const P3& p : m.points) positions += Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + " ";
    for (uint32_t i : m.indices) indices += std::to_string(i) + " ";
    const std::string count = std::to_string(m.points.size());
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"car-mesh\" name=\"car\"><mesh>\n"
           "<source id=\"car-positions\"><float_array id=\"car-positions-array\" count=\"" + std::to_string(m.points.size() * 3) + "\">" +
           positions + "</float_array>\n"
           "<technique_common><accessor source=\"#car-positions-array\" count=\"" + count + "\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"car-vertices\"><input semantic=\"POSITION\" source=\"#car-positions\"/></vertices>\n"
           "<triangles count=\"" + std::to_string(m.indices.size() / 3) + "\"><input semantic=\"VERTEX\" source=\"#car-vertices\" offset=\"0\"/><p>" +
           indices + "</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\"><node id=\"n\" name=\"" + nodeName + "\" type=\"NODE\">"
           "<matrix sid=\"transform\">" + matrix + "</matrix><instance_geometry url=\"#car-mesh\"/></node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n"
           "</COLLADA>\n";
}

}  // namespace fixture
