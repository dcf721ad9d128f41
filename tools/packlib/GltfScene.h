// Reading a glTF 2.0 model (.glb or .gltf) into flat parts placed in the
// model's own space: every mesh primitive that a node of the scene draws,
// with the node it hangs on, its material, and its material per variant
// (KHR_materials_variants). Damaged or hostile files are refused with a
// message before any of their sizes is trusted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Most vertices and triangles a car model holds (the model format counts them in 16 bits).
constexpr size_t kMaxModelVertices = 65535;
constexpr size_t kMaxModelTriangles = 65535;
// Most vertices one vertex list (accessor) holds: primitives may share a long
// list, each keeping only the vertices its triangles use.
constexpr size_t kMaxSharedVertices = size_t{1} << 22;
// Most mesh primitives, and most paints (material variants), read.
constexpr size_t kMaxModelParts = 4096;
constexpr size_t kMaxPaints = 32;
// glTF files (and each buffer or picture beside one) larger than this are not read.
constexpr uint64_t kMaxGltfBytes = 256ull << 20;

struct GltfNode {
    std::string name;
    int parent = -1;
};

struct GltfMaterial {
    std::string name;
    float baseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int image = -1;  // base-colour texture's picture, -1 none
};

// One primitive as one node draws it, in the scene's space.
struct GltfPart {
    int node = -1;
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> normals;     // x, y, z per vertex; empty when the file has none
    std::vector<float> uvs;         // u, v per vertex (v down the picture); empty when none
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise from outside
    int material = -1;              // -1: the default material (white)
    std::vector<int> variantMaterials;  // per variant; -2 when the variant keeps `material`
};

struct GltfScene {
    std::vector<GltfNode> nodes;
    std::vector<GltfPart> parts;
    std::vector<GltfMaterial> materials;
    std::vector<std::vector<uint8_t>> images;  // encoded pictures; empty when not read
    std::vector<std::string> imageNames;
    std::vector<std::string> variants;
    // The scene's extras.tarvo object: a car type's name and driving parameters.
    std::string carName;
    std::map<std::string, double> carNumbers;
    std::vector<std::string> notes;  // what the reader could not take as it is, for the user
};

// baseDir: folder of the file, for buffers and pictures stored beside it;
// empty: such files are refused. False with a one-line reason.
bool ReadGltf(const std::vector<uint8_t>& bytes, const std::string& baseDir, GltfScene* scene, std::string* error);
bool ReadGltfFile(const std::string& path, GltfScene* scene, std::string* error);
