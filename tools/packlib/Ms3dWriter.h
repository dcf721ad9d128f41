// Writer of MilkShape 3D model files, version 4, up to the end of the joints
// (optionally followed by a comment block that readers skip).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Ms3dVertexOut {
    float position[3] = {0.0f, 0.0f, 0.0f};
    int8_t boneId = -1;
    uint8_t flags = 0;
};

struct Ms3dTriangleOut {
    uint16_t vertexIndices[3] = {0, 0, 0};
    float vertexNormals[3][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    float s[3] = {0.0f, 0.0f, 0.0f};
    float t[3] = {0.0f, 0.0f, 0.0f};  // the file's t axis: drawn as 1 - t
    uint8_t smoothingGroup = 1;
    uint8_t groupIndex = 0;
    uint16_t flags = 0;
};

struct Ms3dGroupOut {
    std::string name;                      // at most 31 bytes are stored
    std::vector<uint16_t> triangleIndices;
    int8_t materialIndex = -1;
    uint8_t flags = 0;
};

struct Ms3dMaterialOut {
    std::string name;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emissive[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
    float transparency = 1.0f;
    int8_t mode = 0;
    std::string texture;
    std::string alphamap;
};

struct Ms3dKeyOut {
    float time = 0.0f;  // seconds
    float value[3] = {0.0f, 0.0f, 0.0f};
};

struct Ms3dJointOut {
    std::string name;
    std::string parentName;                       // empty: a root
    float rotation[3] = {0.0f, 0.0f, 0.0f};       // radians
    float position[3] = {0.0f, 0.0f, 0.0f};       // relative to the parent
    std::vector<Ms3dKeyOut> rotKeys;
    std::vector<Ms3dKeyOut> transKeys;
    uint8_t flags = 0;
};

struct Ms3dModelOut {
    int32_t version = 4;  // 3 or 4; the bytes written are the same
    std::vector<Ms3dVertexOut> vertices;
    std::vector<Ms3dTriangleOut> triangles;
    std::vector<Ms3dGroupOut> groups;
    std::vector<Ms3dMaterialOut> materials;
    float animationFPS = 24.0f;
    float currentTime = 0.0f;
    int32_t totalFrames = 0;
    std::vector<Ms3dJointOut> joints;
    std::string comment;  // written after the joints when not empty
};

std::vector<uint8_t> WriteMs3d(const Ms3dModelOut& model);
