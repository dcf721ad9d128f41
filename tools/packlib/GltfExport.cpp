// The glTF exporter: the car is read with Tarvo's own readers and set up as
// the loader sets it up, so that every node and vertex lands where the scene
// draws it; the document is written here with nlohmann's JSON.
#include "tools/packlib/GltfExport.h"

#include "data/CarData.h"
#include "data/CarFile.h"
#include "data/MilkshapeModel.h"
#include "image/TGALoader.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "tools/packlib/GlbWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

namespace {

using nlohmann::json;

// Stores the message and returns false, so a caller can refuse with a single return statement. The
// error pointer is written without a check, so it must not be null.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// A paint's texels as the loader uploads them (row 0 first), encoded as PNG.
bool PaintPng(DATAFILE* reader, int lump, std::vector<unsigned char>* png, std::string* error)
{
    // Type 1 takes the TGA path and any other type is decoded as a JPEG; ExportCar lets only types
    // 1 and 3 through to here.
    const uint32_t type = reader->lumps[lump].type;
    if (type == 1) {
        Texture t;
        // DecodeTGA reads from the reader's shared stream, so the stream has to stand at this lump
        // first.
        if (!reader->SeekLump(lump)) return Fail(error, "its TGA picture cannot be decoded");
        if (const Failure refused = DecodeTGA(&t, &reader->stream); refused.failed())
            return Fail(error, "its TGA picture cannot be decoded: \"" + refused.why() + "\"");
        // TGA rows go out in the order they were decoded, unlike the JPEG path below. The stride
        // is in bytes: 256 pixels at 24 bits give 768.
        return EncodePng(t.imageData, static_cast<int>(t.width), static_cast<int>(t.height), static_cast<int>(t.width * t.bpp / 8),
                         static_cast<int>(t.bpp), png, error);
    }
    void* bytes = nullptr;
    if (!reader->LoadData(lump, &bytes)) return Fail(error, "its JPEG picture cannot be read");
    // Takes over the loaded buffer, so that each return below frees it.
    const std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(bytes));
    DecodedPicture pic;
    if (!DecodePicture(owned.get(), reader->lumps[lump].size, nullptr, &pic, error)) return false;
    // A JPEG paint is uploaded bottom row first.
    std::vector<unsigned char> rows(pic.pixels.size());
    for (int y = 0; y < pic.height; ++y) {
        // In a picture 4 rows high, row 0 lands in row 3 and row 1 in row 2. Whole strides are
        // copied, so any row padding moves along and the same stride still holds for the encoder.
        std::memcpy(&rows[static_cast<size_t>(pic.height - 1 - y) * pic.stride], &pic.pixels[static_cast<size_t>(y) * pic.stride], pic.stride);
    }
    return EncodePng(rows.data(), pic.width, pic.height, pic.stride, pic.bitsPerPixel, png, error);
}

// The rotation of a rest matrix as a unit quaternion (x, y, z, w).
json Quaternion(const MATRIX& r)
{
    const float* m = r.m;  // column-major: m[col * 4 + row]
    const double m00 = m[0], m11 = m[5], m22 = m[10], m21 = m[6], m12 = m[9], m02 = m[8], m20 = m[2], m10 = m[1], m01 = m[4];
    double x, y, z, w;
    const double trace = m00 + m11 + m22;
    // Each branch divides by a term built from a component that is well away from zero. No turn
    // has trace 3, so s is 4 and w is 1. A half turn about x has the diagonal 1, -1, -1 and trace
    // -1: w would be 0, so the next branch takes x from the diagonal instead, with s = 4 and x =
    // 1.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s, x = (m21 - m12) / s, y = (m02 - m20) / s, z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        w = (m21 - m12) / s, x = 0.25 * s, y = (m01 + m10) / s, z = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        w = (m02 - m20) / s, x = (m01 + m10) / s, y = 0.25 * s, z = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        w = (m10 - m01) / s, x = (m02 + m20) / s, y = (m12 + m21) / s, z = 0.25 * s;
    }
    // glTF wants rotations of unit length, so what rounding in the float matrix left over is
    // divided out.
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return json::array({x / n, y / n, z / n, w / n});
}

}  // namespace

// Works in a fixed order: load and check the model, scale it, measure it, set up the skeleton,
// then write paints before joints, because each mesh refers to the paints' materials by index. Any
// failure ends the export with a message that starts with the car's path.
bool ExportCar(const std::string& carPath, std::vector<uint8_t>* glb, std::vector<std::string>* notes, std::string* error)
{
    DATAFILE reader;
    if (!reader.Open(carPath.c_str())) return Fail(error, carPath + ": not a car data file Tarvo accepts");
    MS3D m;
    // Lump 0 is the model and paints start at lump 1, so a file with fewer than two lumps has
    // nothing to export as a paint.
    if (reader.header.lumpCount < 2 || !reader.SeekLump(0) || !m.LoadFromFStream(&reader.stream)) {
        return Fail(error, carPath + ": lump 0 is not a readable model");
    }
    if (const char* problem = CarModelProblem(m)) return Fail(error, carPath + ": " + problem);
    // The header's scale is a percentage: 250 makes the model 2.5 times as large. It is applied
    // before measuring and before the skeleton setup, so that both see the final size.
    m.Scale(static_cast<float>(reader.header.scale) / 100.0f);
    float zLow = 1e30f, zHigh = -1e30f;
    for (int v = 0; v < m.numVertices; ++v) {
        zLow = std::min(zLow, m.vertices[v].position.z);
        zHigh = std::max(zHigh, m.vertices[v].position.z);
    }
    m.InitialSetup();
    if (m.skeleton == nullptr) return Fail(error, carPath + ": the model's skeleton cannot be set up");

    GlbWriter w;
    json& doc = w.doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "tarvo-pack export"}};
    const CARFILE_HEADER& h = reader.header;
    // The 41st byte stays zero, so the name ends even when the header's field fills all 40 bytes.
    char name[41] = {};
    std::memcpy(name, h.name, 40);
    doc["scene"] = 0;
    // The importer looks up the driving numbers and carFrame by these exact keys, so a key renamed
    // here must be renamed there too. A model without vertices gets length 0.
    doc["scenes"] = json::array({{{"name", name},
                                  {"nodes", json::array()},
                                  {"extras", {{"tarvo", {{"name", name}, {"length", zHigh > zLow ? zHigh - zLow : 0.0f},
                                                         {"mass", h.mass}, {"maxThrottle", h.maxThrottle},
                                                         {"steerSpeed", h.steerSpeed}, {"maxSteer", h.maxSteer},
                                                         {"flags", h.flags}, {"carFrame", 1}}}}}}});

    // Paints: one material, texture and variant each.
    int paints = 0;
    for (uint32_t lump = 1; lump < h.lumpCount; ++lump) {
        if (reader.lumps[lump].type != 1 && reader.lumps[lump].type != 3) {
            notes->push_back("lump " + std::to_string(lump) + " is not a picture: the car shows it as an empty paint, left out here");
            // Skipping leaves the paint count alone, so numbers stay without gaps: with pictures
            // in lumps 1 and 3 only, lump 3 becomes "paint 2".
            continue;
        }
        std::vector<unsigned char> png;
        std::string why;
        if (!PaintPng(&reader, static_cast<int>(lump), &png, &why)) return Fail(error, carPath + ": paint in lump " + std::to_string(lump) + ": " + why);
        const std::string paint = "paint " + std::to_string(paints + 1);
        doc["images"].push_back({{"name", paint}, {"mimeType", "image/png"}, {"bufferView", w.View(png.data(), png.size())}});
        // Image, texture, material and variant are each appended once per picture, so one index
        // serves for all four. Sampler 0 is the single one added after the loop.
        doc["textures"].push_back({{"source", paints}, {"sampler", 0}});
        doc["materials"].push_back({{"name", paint},
                                    {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", paints}}}, {"metallicFactor", 0.0},
                                                              {"roughnessFactor", 1.0}}}});
        doc["extensions"]["KHR_materials_variants"]["variants"].push_back({{"name", paint}});
        ++paints;
    }
    // Every mesh names material 0 as its default, so at least one paint must exist.
    if (paints == 0) return Fail(error, carPath + ": the car has no paint that is a picture");
    doc["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9729}, {"wrapS", 10497}, {"wrapT", 10497}}});
    doc["extensionsUsed"] = json::array({"KHR_materials_variants"});
    json mappings = json::array();
    // Variant p selects material p. All meshes share this list, so choosing a variant repaints the
    // whole car.
    for (int p = 0; p < paints; ++p) mappings.push_back({{"material", p}, {"variants", json::array({p})}});

    // Joints as nodes, parents first as the model lists them; each joint
    // carries the mesh of the groups the car draws with it.
    for (int j = 0; j < m.numJoints; ++j) {
        const SKELETON_JOINT& s = m.skeleton[j];
        json node = {{"name", m.joints[j].name},
                     {"translation", {s.position.x, s.position.y, s.position.z}},
                     {"rotation", Quaternion(s.relative)}};
        std::vector<float> positions, normals, uvs;
        std::vector<uint32_t> indices;
        // glTF keeps one normal and one texture coordinate per vertex, so a model vertex is split
        // wherever its corners differ: a cube's corner with three face normals becomes three
        // vertices. Corners that match exactly share one.
        std::map<std::tuple<int, float, float, float, float, float>, uint32_t> corners;
        for (int g = 0; g < m.numGroups; ++g) {
            const MS3D_GROUP& group = m.groups[g];
            // A group goes as a whole to the joint of its first triangle's first vertex. The empty
            // test must come first, as such a group has no first triangle to look at.
            if (group.numTriangles == 0 || m.vertices[m.triangles[group.triangleIndices[0]].vertexIndices[0]].boneId != j) continue;
            for (int t = 0; t < group.numTriangles; ++t) {
                const MS3D_TRIANGLE& tri = m.triangles[group.triangleIndices[t]];
                for (int k = 0; k < 3; ++k) {
                    const VECTOR3D& n = tri.vertexNormals[k];
                    const auto key = std::make_tuple(static_cast<int>(tri.vertexIndices[k]), n.x, n.y, n.z, tri.s[k], tri.t[k]);
                    auto found = corners.find(key);
                    if (found == corners.end()) {
                        const VECTOR3D& p = m.vertices[tri.vertexIndices[k]].position;
                        positions.insert(positions.end(), {p.x, p.y, p.z});
                        normals.insert(normals.end(), {n.x, n.y, n.z});
                        // Turns t over, and the importer turns it back: 0.25 is written as 0.75
                        // and read as 0.25 again.
                        uvs.insert(uvs.end(), {tri.s[k], 1.0f - tri.t[k]});
                        // The size before insertion is the new vertex's index, matching the
                        // position, normal and coordinates just appended.
                        found = corners.emplace(key, static_cast<uint32_t>(corners.size())).first;
                    }
                    indices.push_back(found->second);
                }
            }
        }
        // A joint that draws nothing gets no mesh but still becomes a node, since children and
        // node numbers depend on it.
        if (!indices.empty()) {
            json primitive = {{"attributes", {{"POSITION", w.Accessor(positions, 3, "VEC3", true)},
                                              {"NORMAL", w.Accessor(normals, 3, "VEC3", false)},
                                              {"TEXCOORD_0", w.Accessor(uvs, 2, "VEC2", false)}}},
                              {"indices", w.Indices(indices)},
                              {"material", 0},
                              {"extensions", {{"KHR_materials_variants", {{"mappings", mappings}}}}}};
            doc["meshes"].push_back({{"name", std::string(m.joints[j].name) + "_mesh"}, {"primitives", json::array({primitive})}});
            // Mesh numbers count only joints with triangles, so they can differ from the joint's
            // number.
            node["mesh"] = doc["meshes"].size() - 1;
        }
        doc["nodes"].push_back(node);
        // One node is appended per joint, so joint j is node j. The parent's node must already be
        // in the list, which is why parents have to come first.
        if (s.parent < 0) doc["scenes"][0]["nodes"].push_back(j);
        else doc["nodes"][s.parent]["children"].push_back(j);
    }
    *glb = w.Finish();
    // The output is filled only on success; after a failure it keeps what it held, though notes
    // may already have grown.
    return true;
}
