// Putting a mesh's vertices into the model's space, shared by the glTF and
// the Assimp readers: node transforms, the vertices a mesh's triangles use,
// positions through the transform and normals through its inverse transpose.
#pragma once

#include "tools/packlib/GltfScene.h"

#include <cstdint>
#include <string>
#include <vector>

// Column-major 4 x 4 transforms, in double.
struct Transform {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Transform Multiply(const Transform& a, const Transform& b);
// Of the upper 3 x 3: below zero, the transform mirrors and triangles turn over.
double Determinant(const Transform& t);
bool IsFinite(const Transform& t);

// A mesh's vertex lists, three values per vertex for positions and normals,
// two (u, v down the picture) for texture coordinates; normals and texture
// coordinates may be null.
struct VertexLists {
    const std::vector<double>* positions = nullptr;
    const std::vector<double>* normals = nullptr;
    const std::vector<double>* uvs = nullptr;
};

// Renumbers the triangles' corners to the vertices they use, in order of
// first use; returns, for each kept vertex, its index in the lists. Meshes
// may share one long vertex list and each use a little of it.
std::vector<uint32_t> KeepUsedVertices(std::vector<uint32_t>* tris);

// The used vertices through the node's transform into the part; false when a
// position lands outside the finite numbers.
bool PlaceVertices(const VertexLists& in, const std::vector<uint32_t>& used, const Transform& world, GltfPart* part, std::string* error);
