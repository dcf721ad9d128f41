// MilkShape 3D model: reading versions 3 and 4 from a stream up to the end of
// the joints, scaling, drawing groups, and releasing everything the model
// owns. The skeleton set-up lives in Skeleton.cpp.
#include "data/MilkshapeModel.h"

#include "image/Texture.h"
#include "maths/Misc.h"

#include <GL/gl.h>

#include <cstring>
#include <string>

namespace {

// Turns a MilkShape stream into the arrays an MS3D owns, then scales, draws and frees them. Read
// works front to back: ModelReader fetches one record, its getters decode the fields, and a
// refusal goes through Fail, which empties the model. Vertices are read before triangles and
// triangles before groups, so an index can be checked against a count already known. DrawGroup
// repeats none of those index checks and relies on Read having made them.
constexpr size_t kVertexSize = 15;
constexpr size_t kTriangleSize = 70;
// Read takes these in two parts, 35 bytes ahead of the indices (flags 1, name 32, count 2) and the
// material index, 1 byte, after them.
constexpr size_t kGroupSize = 36;  // without its triangle indices
// The largest record, so it also sizes ModelReader's buffer: 32 name + 64 colours + 8 shininess
// and transparency + 1 mode + 256 file names.
constexpr size_t kMaterialSize = 361;
constexpr size_t kJointSize = 93;  // without its keys
constexpr size_t kKeySize = 16;

// Reads the stream record by record and knows how many bytes remain, so that
// no count can make the model allocate more than the stream still holds.
struct ModelReader {
    std::istream* stream = nullptr;
    uint64_t left = 0;
    uint8_t buf[kMaterialSize] = {};
    size_t at = 0;  // read position inside buf

    // Replaces the buffer with the next n bytes and rewinds the read position. The getters below
    // check no bounds, so n must cover every field decoded before the next Fetch.
    bool Fetch(size_t n)
    {
        if (n > left || n > sizeof buf) return false;
        stream->read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
        if (!*stream) return false;
        left -= n;
        at = 0;
        return true;
    }
    // Only compares and consumes nothing; the product is formed in 64 bits. 100 vertices of 15
    // bytes pass when at least 1500 bytes are left.
    bool Holds(uint64_t count, size_t recordSize) const { return count * recordSize <= left; }

    uint8_t U8() { return buf[at++]; }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16()
    {
        const uint16_t v = static_cast<uint16_t>(buf[at] | (buf[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32()
    {
        // The top byte is widened to unsigned first, because shifting a promoted int of 128 or
        // more by 24 would run into its sign bit.
        const uint32_t v = buf[at] | (buf[at + 1] << 8) | (buf[at + 2] << 16) | (static_cast<uint32_t>(buf[at + 3]) << 24);
        at += 4;
        return v;
    }
    float F32()
    {
        const uint32_t u = U32();
        float f = 0.0f;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    VECTOR3D Vec()
    {
        VECTOR3D v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    void Chars(char* out, size_t n)
    {
        std::memcpy(out, buf + at, n);
        out[n - 1] = '\0';  // a name that fills its field still ends inside it
        at += n;
    }
};

// Bytes from the stream's position to its end; 0 when it cannot be measured,
// which refuses the model rather than trusting its counts.
uint64_t BytesLeft(std::istream* stream)
{
    const std::streampos start = stream->tellg();
    if (start < 0) return 0;
    stream->seekg(0, std::ios::end);
    const std::streampos end = stream->tellg();
    // A failed seek leaves the stream in an error state, in which the seek back to the start would
    // do nothing.
    stream->clear();
    stream->seekg(start);
    return end > start ? static_cast<uint64_t>(end - start) : 0;
}

// The reader's own message goes to ERRORCLOSE as it always has; the reason
// handed back says the same, or more where one message stands for three causes.
Failure Fail(MS3D* model, const char* message, const std::string& reason)
{
    // Emptied before the message goes out, so no half-read arrays are left whatever ERRORCLOSE
    // does.
    model->Cleanup();
    ERRORCLOSE(message);
    return Failure::Because(reason);
}

Failure Fail(MS3D* model, const char* message)
{
    return Fail(model, message, std::string("the model is damaged: \"") + message + "\"");
}

constexpr const char* kNotValid = "Not a valid MS3D file!";
const char* const kNoIdentifier = "not a MilkShape 3D model (no \"MS3D000000\" identifier)";

// Fetches key by key into an array the caller has already sized; times stay in the file's unit.
bool ReadKeys(ModelReader* in, MS3D_KEYFRAME* keys, int count)
{
    for (int k = 0; k < count; k++) {
        if (!in->Fetch(kKeySize)) return false;
        keys[k].time = in->F32();
        keys[k].value = in->Vec();
    }
    return true;
}

}  // namespace

MS3D::~MS3D()
{
    Cleanup();
}

bool MS3D::LoadFromFStream(std::istream* stream) { return !Read(stream).failed(); }

Failure MS3D::Read(std::istream* stream)
{
    // A model may be read into twice; without this the arrays of the earlier read would leak when
    // their pointers are overwritten.
    Cleanup();
    if (stream == nullptr) return Fail(this, kNotValid, kNoIdentifier);
    ModelReader in;
    in.stream = stream;
    // Measured once, from the current position; from here on Fetch keeps the figure up to date.
    in.left = BytesLeft(stream);

    if (!in.Fetch(14) || std::memcmp(in.buf, "MS3D000000", 10) != 0) return Fail(this, kNotValid, kNoIdentifier);
    // Steps over the ten identifier bytes just compared, leaving the four of the version.
    in.at = 10;
    const uint32_t version = in.U32();
    if (version != 3 && version != 4) {
        return Fail(this, kNotValid,
                    "MilkShape 3D version " + std::to_string(version) + " (Tarvo reads versions 3 and 4)");
    }

    // Arrays are attached to the model as soon as they are made, so that a
    // failure anywhere releases exactly what exists.
    const char* const kShort = "MS3D model ends early";

    if (!in.Fetch(2)) return Fail(this, kShort);
    const uint16_t vertexCount = in.U16();
    // Tested before the allocation: a count of 1000 needs 15000 bytes still to come, or the model
    // is refused.
    if (!in.Holds(vertexCount, kVertexSize)) return Fail(this, kShort);
    vertices = new MS3D_VERTEX[vertexCount];
    numVertices = vertexCount;
    for (int i = 0; i < numVertices; i++) {
        if (!in.Fetch(kVertexSize)) return Fail(this, kShort);
        MS3D_VERTEX& v = vertices[i];
        v.flags = in.U8();
        v.position = in.Vec();
        // Read as signed, so a byte of 255 becomes -1, the mark for no joint.
        v.boneId = in.I8();
        v.refCount = in.U8();
    }

    if (!in.Fetch(2)) return Fail(this, kShort);
    const uint16_t triangleCount = in.U16();
    if (!in.Holds(triangleCount, kTriangleSize)) return Fail(this, kShort);
    triangles = new MS3D_TRIANGLE[triangleCount];
    numTriangles = triangleCount;
    for (int i = 0; i < numTriangles; i++) {
        if (!in.Fetch(kTriangleSize)) return Fail(this, kShort);
        MS3D_TRIANGLE& t = triangles[i];
        t.flags = in.U16();
        for (uint16_t& index : t.vertexIndices) {
            index = in.U16();
            // An index equal to the count is already out of range: with 8 vertices, 7 is the last
            // one accepted.
            if (index >= numVertices) return Fail(this, "MS3D triangle refers to a vertex the model does not have");
        }
        for (VECTOR3D& n : t.vertexNormals) n = in.Vec();
        for (float& s : t.s) s = in.F32();
        for (float& tc : t.t) tc = in.F32();
        t.smoothingGroup = in.U8();
        t.groupIndex = in.U8();
    }

    if (!in.Fetch(2)) return Fail(this, kShort);
    const uint16_t groupCount = in.U16();
    if (!in.Holds(groupCount, kGroupSize)) return Fail(this, kShort);
    groups = new MS3D_GROUP[groupCount];
    // Set only once the array exists. Groups not yet read hold a null index pointer, so Cleanup
    // can walk all of them when a later record fails.
    numGroups = groupCount;
    for (int i = 0; i < numGroups; i++) {
        MS3D_GROUP& g = groups[i];
        if (!in.Fetch(35)) return Fail(this, kShort);
        g.flags = in.U8();
        in.Chars(g.name, sizeof g.name);
        const uint16_t count = in.U16();
        if (!in.Holds(count, 2)) return Fail(this, kShort);
        g.triangleIndices = new uint16_t[count];
        g.numTriangles = count;
        for (int k = 0; k < count; k++) {
            if (!in.Fetch(2)) return Fail(this, kShort);
            g.triangleIndices[k] = in.U16();
            if (g.triangleIndices[k] >= numTriangles) return Fail(this, "MS3D group refers to a triangle the model does not have");
        }
        // The material index lies behind a list of variable length, so it cannot be part of the
        // first fetch.
        if (!in.Fetch(1)) return Fail(this, kShort);
        g.materialIndex = in.I8();
    }

    if (!in.Fetch(2)) return Fail(this, kShort);
    const uint16_t materialCount = in.U16();
    if (!in.Holds(materialCount, kMaterialSize)) return Fail(this, kShort);
    materials = new MS3D_MATERIAL[materialCount];
    numMaterials = materialCount;
    for (int i = 0; i < numMaterials; i++) {
        if (!in.Fetch(kMaterialSize)) return Fail(this, kShort);
        MS3D_MATERIAL& m = materials[i];
        in.Chars(m.name, sizeof m.name);
        for (float& f : m.ambient) f = in.F32();
        for (float& f : m.diffuse) f = in.F32();
        for (float& f : m.specular) f = in.F32();
        for (float& f : m.emissive) f = in.F32();
        m.shininess = in.F32();
        m.transparency = in.F32();
        m.mode = in.I8();
        in.Chars(m.texture, sizeof m.texture);
        in.Chars(m.alphamap, sizeof m.alphamap);
    }

    if (!in.Fetch(14)) return Fail(this, kShort);
    const float fps = in.F32();
    // The call must stay although its result is dropped: it moves the read position on four bytes
    // to the frame count.
    in.F32();  // the editor's current time: not kept
    const int32_t frames = static_cast<int32_t>(in.U32());
    const uint16_t jointCount = in.U16();
    // Covers the fixed part of the joints only; the keys of each are checked below once their
    // counts are known.
    if (!in.Holds(jointCount, kJointSize)) return Fail(this, kShort);
    joints = new MS3D_JOINT[jointCount];
    numJoints = jointCount;
    for (int i = 0; i < numJoints; i++) {
        MS3D_JOINT& j = joints[i];
        if (!in.Fetch(kJointSize)) return Fail(this, kShort);
        j.flags = in.U8();
        in.Chars(j.name, sizeof j.name);
        in.Chars(j.parentName, sizeof j.parentName);
        j.rotation = in.Vec();
        j.position = in.Vec();
        const uint16_t rotCount = in.U16();
        const uint16_t transCount = in.U16();
        // Both key lists are judged together before either is allocated: 3 rotation and 2
        // translation keys need 80 bytes.
        if (!in.Holds(static_cast<uint64_t>(rotCount) + transCount, kKeySize)) return Fail(this, kShort);
        j.rotKeys = new MS3D_KEYFRAME[rotCount];
        j.numRotKeys = rotCount;
        j.transKeys = new MS3D_KEYFRAME[transCount];
        j.numTransKeys = transCount;
        if (!ReadKeys(&in, j.rotKeys, rotCount) || !ReadKeys(&in, j.transKeys, transCount)) return Fail(this, kShort);
    }

    animationFPS = fps;
    totalFrames = frames;
    // Frames over frames per second, in milliseconds: 60 frames at 30 per second give 2000.
    totalTime = static_cast<float>(static_cast<double>(totalFrames) * 1000.0 / static_cast<double>(animationFPS));
    return Failure();
}

void MS3D::Scale(float factor)
{
    for (int i = 0; i < numVertices; i++) {
        vertices[i].position.x *= factor;
        vertices[i].position.y *= factor;
        vertices[i].position.z *= factor;
    }
    // Rotations and rotation keys are left out, being angles and not lengths. The working skeleton
    // is not touched either, so one set up earlier keeps its old lengths.
    for (int j = 0; j < numJoints; j++) {
        joints[j].position.x *= factor;
        joints[j].position.y *= factor;
        joints[j].position.z *= factor;
        for (int k = 0; k < joints[j].numTransKeys; k++) {
            VECTOR3D& v = joints[j].transKeys[k].value;
            v.x *= factor;
            v.y *= factor;
            v.z *= factor;
        }
    }
}

void MS3D::DrawGroup(int group)
{
    if (group < 0 || group >= numGroups) return;
    const MS3D_GROUP& g = groups[group];
    // Changes no texture binding, so the group is drawn with whatever the caller has bound.
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < g.numTriangles; i++) {
        const MS3D_TRIANGLE& t = triangles[g.triangleIndices[i]];
        for (int k = 0; k < 3; k++) {
            // glVertex emits the corner with the current normal and texture coordinate, so both
            // must be set before it. The pointer form reads x, y and z as three adjacent floats.
            glNormal3fv(&t.vertexNormals[k].x);
            glTexCoord2f(t.s[k], 1.0f - t.t[k]);
            glVertex3fv(&vertices[t.vertexIndices[k]].position.x);
        }
    }
    glEnd();
}

void MS3D::Render()
{
    for (int g = 0; g < numGroups; g++) DrawGroup(g);
}

void MS3D::Render(Texture* textures)
{
    if (textures == nullptr) {
        Render();
        return;
    }
    for (int g = 0; g < numGroups; g++) {
        const int material = groups[g].materialIndex;
        // No upper bound is known here: the caller's array must reach the highest material index
        // any group uses.
        glBindTexture(GL_TEXTURE_2D, material >= 0 ? textures[material].texID : 0);
        DrawGroup(g);
    }
}

void MS3D::Render(Texture* textures, int textureCount)
{
    if (textures == nullptr) {
        Render();
        return;
    }
    for (int g = 0; g < numGroups; g++) {
        const int material = groups[g].materialIndex;
        const bool inRange = material >= 0 && material < textureCount;
        // With 4 textures, indices 0 to 3 bind their own and 4 binds name 0, so the previous
        // group's texture does not carry over.
        glBindTexture(GL_TEXTURE_2D, inRange ? textures[material].texID : 0);
        DrawGroup(g);
    }
}

void MS3D::Cleanup()
{
    // The arrays inside the records go first, while the records and their counts still exist to
    // find them.
    for (int g = 0; groups != nullptr && g < numGroups; g++) delete[] groups[g].triangleIndices;
    for (int j = 0; joints != nullptr && j < numJoints; j++) {
        delete[] joints[j].rotKeys;
        delete[] joints[j].transKeys;
    }
    // Shares numJoints with the file's joints, so that count must describe both arrays until they
    // are freed.
    for (int j = 0; skeleton != nullptr && j < numJoints; j++) {
        delete[] skeleton[j].rotKeys;
        delete[] skeleton[j].transKeys;
    }
    delete[] vertices;
    delete[] triangles;
    delete[] groups;
    delete[] materials;
    delete[] joints;
    delete[] skeleton;
    // Null pointers make a second call harmless, since delete[] ignores them.
    vertices = nullptr;
    triangles = nullptr;
    groups = nullptr;
    materials = nullptr;
    joints = nullptr;
    skeleton = nullptr;
    // Zero counts keep the loops of Scale and Render from touching the freed arrays.
    numVertices = 0;
    numTriangles = 0;
    numGroups = 0;
    numMaterials = 0;
    numJoints = 0;
    totalFrames = 0;
    animationFPS = 0.0f;
    totalTime = 0.0f;
}
