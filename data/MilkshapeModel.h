// A MilkShape 3D model while it is loaded and prepared: read from a stream
// (an archive lump), scaled, given its skeleton, then drawn group by group
// into display lists. Every array is owned by the record that holds it and
// is allocated with new[].
#pragma once

#include "maths/NiftyMaths.h"
#include "platform/Failure.h"

#include <cstdint>
#include <istream>

struct Texture;

struct MS3D_VERTEX {
    uint8_t flags = 0;
    uint8_t refCount = 0;  // the format's reference count, not used
    int8_t boneId = -1;    // joint the vertex follows, -1 = none
    VECTOR3D position;
};

struct MS3D_TRIANGLE {
    uint16_t flags = 0;
    uint16_t vertexIndices[3] = {0, 0, 0};
    VECTOR3D vertexNormals[3];
    float s[3] = {0.0f, 0.0f, 0.0f};
    float t[3] = {0.0f, 0.0f, 0.0f};  // the file's t axis: drawn as 1 - t
    uint8_t smoothingGroup = 0;
    uint8_t groupIndex = 0;
};

struct MS3D_GROUP {
    uint8_t flags = 0;
    char name[32] = {};
    uint16_t numTriangles = 0;
    uint16_t* triangleIndices = nullptr;  // numTriangles indices into triangles, owned by the MS3D
    int8_t materialIndex = -1;
};

struct MS3D_MATERIAL {
    char name[32] = {};
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float emissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    float transparency = 0.0f;
    int8_t mode = 0;
    char texture[128] = {};
    char alphamap[128] = {};
};

struct MS3D_KEYFRAME {
    float time = 0.0f;  // seconds in the file; milliseconds in the skeletons' copies
    VECTOR3D value;     // radians for rotation keys, a translation for translation keys
};

struct MS3D_JOINT {
    uint8_t flags = 0;
    char name[32] = {};
    char parentName[32] = {};  // empty: a root
    VECTOR3D rotation;         // radians as read; degrees after the skeleton set-up
    VECTOR3D position;         // relative to the parent
    uint16_t numRotKeys = 0;
    uint16_t numTransKeys = 0;
    MS3D_KEYFRAME* rotKeys = nullptr;    // owned by the MS3D
    MS3D_KEYFRAME* transKeys = nullptr;  // owned by the MS3D
};

// A working joint of the skeleton set-up, in degrees and milliseconds.
struct SKELETON_JOINT {
    int32_t parent = -1;  // -1: a root
    uint8_t flags = 0;
    VECTOR3D rotation;         // rest rotation, degrees, relative to the parent
    VECTOR3D position;         // rest position relative to the parent
    VECTOR3D animRotation;     // degrees, written by a car for its own joints
    VECTOR3D animTranslation;  // added to the rest placement
    MATRIX relative;           // placement in the parent's space
    MATRIX absolute;           // placement in model space
    int32_t numRotKeys = 0;
    int32_t numTransKeys = 0;
    MS3D_KEYFRAME* rotKeys = nullptr;    // owned by the MS3D, times in milliseconds
    MS3D_KEYFRAME* transKeys = nullptr;  // owned by the MS3D, times in milliseconds
    int32_t curRotKey = 0;
    int32_t curTransKey = 0;
    int32_t lastRotKey = -1;
    int32_t lastTransKey = -1;
    QUAT curQuat;
    MATRIX animMatrix;  // translation part is replaced by animTranslation when used
    QUAT blendQuat;
    VECTOR3D blendTranslation;

    SKELETON_JOINT() = default;
};

struct MS3D {
    uint16_t numVertices = 0;
    MS3D_VERTEX* vertices = nullptr;
    uint16_t numTriangles = 0;
    MS3D_TRIANGLE* triangles = nullptr;
    uint16_t numGroups = 0;
    MS3D_GROUP* groups = nullptr;
    uint16_t numMaterials = 0;
    MS3D_MATERIAL* materials = nullptr;
    uint16_t numJoints = 0;
    MS3D_JOINT* joints = nullptr;          // as read from the file
    SKELETON_JOINT* skeleton = nullptr;    // numJoints working joints once set up
    int32_t totalFrames = 0;
    float animationFPS = 0.0f;
    float totalTime = 0.0f;                // milliseconds

    // Timeline state; nothing in the system animates a model through it.
    double currentTime = 0.0;
    bool loop = true;
    double speed = 1000.0;
    double startTime = 0.0;
    double endTime = 0.0;
    bool blend = false;
    double blendFactor = 0.0;

    MS3D() = default;
    ~MS3D();
    MS3D(const MS3D&) = delete;
    MS3D& operator=(const MS3D&) = delete;

    // Reads a version 3 or 4 model from the stream's position up to the end
    // of its joints. On false the model is left empty.
    bool LoadFromFStream(std::istream* stream);
    // The same, with the reader's reason when it fails ("MilkShape 3D version
    // 5 (Tarvo reads versions 3 and 4)", "the model is damaged: ...").
    Failure Read(std::istream* stream);
    // Positions, joint rest positions and translation keys times factor.
    void Scale(float factor);

    // Skeleton set-up: joints to degrees, rest matrices, vertices and normals
    // into the space of their joints. InitialSetup runs the other three when
    // the model has joints.
    void InitialSetup();
    void SetupSkeleton();
    void UpdateSkeleton();
    void RevertPoints();

    // One group's triangles as one GL_TRIANGLES batch; nothing for an index
    // outside the groups.
    void DrawGroup(int group);
    void Render();
    // Binds textures[materialIndex] before each group; null draws as Render().
    // A negative material index binds no texture (name 0).
    void Render(Texture* textures);
    // As above, and a material index at or beyond textureCount binds name 0.
    void Render(Texture* textures, int textureCount);

    // Releases every array; the model is empty afterwards. Safe to repeat.
    void Cleanup();
};
