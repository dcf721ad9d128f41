// tarvo-gltf-sample: writes the sample glTF model of the README's guide, a
// kart as Blender exports one: metres, Y up, facing -Z, the wheels separate
// objects named "Wheel.FL" and so on, three body colours as material variants
// and a chequered nose texture. The build imports it and pictures it in the
// showroom. Usage: tarvo-gltf-sample OUT.glb
#include "platform/AtomicFile.h"
#include "platform/PictureCodec.h"
#include "platform/Report.h"
#include "tools/packlib/GlbWriter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// One primitive being built: positions, normals and texture coordinates in
// the file's frame.
struct Prim {
    // Flat lists: three floats a vertex in pos and nor, two in uv. They must grow together, which
    // Vertex sees to, so pos.size() / 3 is the next vertex's number.
    std::vector<float> pos, nor, uv;
    // Three per triangle, counted from this primitive's own first vertex.
    std::vector<uint32_t> idx;
    // Index into the document's materials.
    int material = 0;
    bool paint = false;  // follows the body-colour variants
};

// The kart is drawn with x to its left, y up, z forward; the file faces -Z.
void Vertex(Prim& p, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    // Negating both x and z is a half turn about the vertical, not a mirror, so triangles keep
    // their winding. Normals need the same turn.
    p.pos.insert(p.pos.end(), {-x, y, -z});
    p.nor.insert(p.nor.end(), {-nx, ny, -nz});
    p.uv.insert(p.uv.end(), {u, v});
}

// Expects each low coordinate below its high one; swapping one pair would turn the faces inside
// out. Faces share no vertices, so each keeps its flat normal: 24 vertices and 36 indices a box.
void Box(Prim& p, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Each face: normal axis, sign; corners counter-clockwise seen from outside.
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // Taking the axes in cyclic order makes a cross b point along +axis: for y (1), a is z
            // (2) and b is x (0).
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const uint32_t first = static_cast<uint32_t>(p.pos.size() / 3);
            for (int k = 0; k < 4; ++k) {
                // k = 0 to 3 walks round the face: (0,0), (1,0), (1,1), (0,1).
                const int ua = (k == 1 || k == 2), ub = (k >= 2);
                float c[3], n[3] = {0, 0, 0};
                c[axis] = side ? hi[axis] : lo[axis];
                c[a] = ua ? hi[a] : lo[a];
                c[b] = ub ? hi[b] : lo[b];
                n[axis] = side ? 1.0f : -1.0f;
                // glTF counts v down from the picture's top, so the high b edge gets v = 0.
                Vertex(p, c[0], c[1], c[2], n[0], n[1], n[2], static_cast<float>(ua), static_cast<float>(1 - ub));
            }
            // (a, b) turns counter-clockwise about +axis; flip for the low side.
            if (side) p.idx.insert(p.idx.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            else p.idx.insert(p.idx.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
        }
    }
}

// A wheel about the x axis: tread and both side walls.
void Wheel(Prim& p, float cx, float cy, float cz, float radius, float halfWidth)
{
    const int n = 24;
    const float pi = 3.14159265f;
    uint32_t first = static_cast<uint32_t>(p.pos.size() / 3);
    // Runs to n inclusive: the 25th column repeats the first one's position with u = 1. Without it
    // the last strip would run from u = 23/24 back to 0 and squeeze the whole picture in
    // backwards.
    for (int i = 0; i <= n; ++i) {
        const float a = 2.0f * pi * i / n, c = std::cos(a), s = std::sin(a);
        for (int e = 0; e < 2; ++e) Vertex(p, cx + (e ? halfWidth : -halfWidth), cy + radius * c, cz + radius * s, 0, c, s, static_cast<float>(i) / n, static_cast<float>(e));
    }
    for (int i = 0; i < n; ++i) {
        // Each column is a pair, low x then high x, so a and a + 1 are this column and a + 2 and a
        // + 3 the next.
        const uint32_t a = first + 2 * i;
        p.idx.insert(p.idx.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    // The walls get their own vertices because their normals point along x, while the tread's
    // point outward from the axle; shared ones would shade the edge as if it were round.
    for (int e = 0; e < 2; ++e) {
        const float x = cx + (e ? halfWidth : -halfWidth), nx = e ? 1.0f : -1.0f;
        first = static_cast<uint32_t>(p.pos.size() / 3);
        Vertex(p, x, cy, cz, nx, 0, 0, 0.5f, 0.5f);
        for (int i = 0; i < n; ++i) {
            const float a = 2.0f * pi * i / n;
            Vertex(p, x, cy + radius * std::cos(a), cz + radius * std::sin(a), nx, 0, 0, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        // A fan round the centre vertex. The modulo joins the last rim vertex to the first; no
        // repeated column is needed, as u and v come from the angle's cosine and sine and agree
        // there.
        for (int i = 0; i < n; ++i) {
            const uint32_t a = first + 1 + i, b = first + 1 + (i + 1) % n;
            if (e) p.idx.insert(p.idx.end(), {first, a, b});
            else p.idx.insert(p.idx.end(), {first, b, a});
        }
    }
}

// Returns the new mesh's index, which is what a node refers to it by.
json Mesh(GlbWriter& w, const std::vector<Prim>& prims, const std::string& name, int variants)
{
    json list = json::array();
    for (const Prim& p : prims) {
        json prim = {{"attributes", {{"POSITION", w.Accessor(p.pos, 3, "VEC3", true)}, {"NORMAL", w.Accessor(p.nor, 3, "VEC3", false)},
                                     {"TEXCOORD_0", w.Accessor(p.uv, 2, "VEC2", false)}}},
                     {"indices", w.Indices(p.idx)},
                     {"material", p.material}};
        if (p.paint) {
            json mappings = json::array();
            // Variant v wears material v. That holds only while the paints are the document's
            // first materials, in the order of the variants.
            for (int v = 0; v < variants; ++v) mappings.push_back({{"material", v}, {"variants", {v}}});
            prim["extensions"]["KHR_materials_variants"]["mappings"] = mappings;
        }
        list.push_back(prim);
    }
    w.doc["meshes"].push_back({{"name", name}, {"primitives", list}});
    return w.doc["meshes"].size() - 1;
}

}  // namespace

int main(int argc, char** argv)
{
    SetReportProgram("tarvo-gltf-sample");
    if (argc != 2) {
        SayPlain("usage: tarvo-gltf-sample OUT.glb");
        return 2;
    }
    GlbWriter w;
    json& doc = w.doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "tarvo-gltf-sample"}};
    const struct {
        const char* name;
        float rgb[3];
    } paints[] = {{"Red", {0.85f, 0.12f, 0.08f}}, {"Blue", {0.1f, 0.3f, 0.85f}}, {"Yellow", {0.95f, 0.75f, 0.1f}}};
    // Must run before any other material is added: the paints have to take indices 0 to 2, which
    // the variant mappings count on.
    for (const auto& p : paints) {
        doc["materials"].push_back({{"name", std::string("Paint.") + p.name},
                                    {"pbrMetallicRoughness", {{"baseColorFactor", {p.rgb[0], p.rgb[1], p.rgb[2], 1.0}}}}});
        doc["extensions"]["KHR_materials_variants"]["variants"].push_back({{"name", p.name}});
    }
    // Must equal the number of paints; a fourth paint left out here would be listed as a variant
    // but mapped to nothing.
    const int variants = 3;
    // Adds a plain material and returns its index: after the three paints, seat is 3, tyre 4, hub
    // 5 and helmet 6.
    const auto flat = [&](const char* name, float r, float g, float b) {
        doc["materials"].push_back({{"name", name}, {"pbrMetallicRoughness", {{"baseColorFactor", {r, g, b, 1.0}}}}});
        return static_cast<int>(doc["materials"].size() - 1);
    };
    const int seat = flat("Seat", 0.08f, 0.08f, 0.09f);
    const int tyre = flat("Tyre", 0.06f, 0.06f, 0.06f);
    const int hub = flat("Hub", 0.7f, 0.7f, 0.72f);
    const int helmet = flat("Helmet", 0.95f, 0.95f, 0.95f);

    // The nose wears a chequered flag, 64 x 64 texels.
    std::vector<unsigned char> chequer(64 * 64 * 3);
    // Squares of 8 texels: x = 0, y = 0 gives 0, light (240); x = 8, y = 0 gives 1, dark (20).
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) chequer[(y * 64 + x) * 3 + c] = ((x / 8 + y / 8) % 2) ? 20 : 240;
    std::vector<unsigned char> png;
    std::string error;
    if (!EncodePng(chequer.data(), 64, 64, 64 * 3, 24, &png, &error)) {
        Say(error);
        return 1;
    }
    doc["images"].push_back({{"name", "chequer"}, {"mimeType", "image/png"}, {"bufferView", w.View(png.data(), png.size())}});
    doc["textures"].push_back({{"source", 0}});
    doc["materials"].push_back({{"name", "Nose"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    const int nose = static_cast<int>(doc["materials"].size() - 1);

    std::vector<Prim> body(5);
    // Its material stays 0, so a reader that ignores variants shows the first paint.
    body[0].paint = true;
    Box(body[0], -0.55f, 0.12f, -1.05f, 0.55f, 0.3f, 1.1f);     // floor pan
    Box(body[0], 0.55f, 0.14f, -0.55f, 0.78f, 0.36f, 0.35f);    // side pods
    Box(body[0], -0.78f, 0.14f, -0.55f, -0.55f, 0.36f, 0.35f);
    Box(body[0], -0.72f, 0.16f, -1.32f, 0.72f, 0.3f, -1.12f);   // rear bumper
    body[1].material = nose;
    Box(body[1], -0.34f, 0.16f, 0.7f, 0.34f, 0.44f, 1.38f);
    body[2].material = seat;
    Box(body[2], -0.26f, 0.3f, -0.5f, 0.26f, 0.42f, 0.1f);
    Box(body[2], -0.26f, 0.42f, -0.5f, 0.26f, 0.78f, -0.36f);
    body[3].material = helmet;
    Box(body[3], -0.15f, 0.78f, -0.3f, 0.15f, 1.02f, 0.0f);
    body[4].material = seat;
    Box(body[4], -0.04f, 0.44f, 0.35f, 0.04f, 0.62f, 0.45f);    // steering column
    // Becomes node 0, with the wheels after it as 1 to 4.
    doc["nodes"].push_back({{"name", "Body"}, {"mesh", Mesh(w, body, "Body", variants)}});

    const struct {
        const char* name;
        float x, z, radius, halfWidth;
    } wheels[] = {{"Wheel.FL", 0.64f, 0.86f, 0.2f, 0.09f},
                  {"Wheel.FR", -0.64f, 0.86f, 0.2f, 0.09f},
                  {"Wheel.RL", 0.68f, -0.82f, 0.25f, 0.13f},
                  {"Wheel.RR", -0.68f, -0.82f, 0.25f, 0.13f}};
    // Each wheel is modelled about its own origin and moved by its node. The translation does not
    // pass through Vertex, so x and z are negated by hand: Wheel.FL lands at (-0.64, 0.2, -0.86),
    // its height being its radius so that it stands on y = 0.
    for (const auto& wh : wheels) {
        std::vector<Prim> parts(2);
        parts[0].material = tyre;
        Wheel(parts[0], 0.0f, 0.0f, 0.0f, wh.radius, wh.halfWidth);
        parts[1].material = hub;
        const float out = wh.x > 0 ? 1.0f : -1.0f;
        // The hub disc straddles the tyre's outer wall, so no two faces lie in one plane: for
        // Wheel.FL it spans 0.088 to 0.112, the wall being at 0.09.
        Wheel(parts[1], out * (wh.halfWidth + 0.01f), 0.0f, 0.0f, wh.radius * 0.55f, 0.012f);
        // Placed by its node, as Blender places an object.
        doc["nodes"].push_back({{"name", wh.name}, {"mesh", Mesh(w, parts, wh.name, variants)}, {"translation", {-wh.x, wh.radius, -wh.z}}});
    }
    doc["scene"] = 0;
    // Names the nodes by index, so a node added above must be added here too.
    doc["scenes"] = json::array({{{"name", "Scene"}, {"nodes", {0, 1, 2, 3, 4}}}});
    doc["extensionsUsed"] = json::array({"KHR_materials_variants"});
    if (!WriteFileAtomically(argv[1], w.Finish(), &error)) {
        Say(error);
        return 1;
    }
    return 0;
}
