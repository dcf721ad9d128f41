// MilkShape 3D writer: identifier, version, vertices, triangles, groups,
// materials, animation header and joints with their keys, then optionally the
// comment section of version 4 files holding one model comment.
#include "tools/packlib/Ms3dWriter.h"

#include "tools/packlib/ByteWriter.h"

namespace {

// The array's size is lost in the pointer, so count must not exceed the floats v really holds.
void AppendFloats(ByteWriter* out, const float* v, int count)
{
    for (int i = 0; i < count; i++) out->F32(v[i]);
}

// Writes no count of its own: the caller must already have stored keys.size() for a reader to know
// where the list ends.
void AppendKeys(ByteWriter* out, const std::vector<Ms3dKeyOut>& keys)
{
    for (const Ms3dKeyOut& key : keys) {
        out->F32(key.time);
        AppendFloats(out, key.value, 3);
    }
}

}  // namespace

// Builds the file front to back in a single pass with no offsets, so a reader finds each section
// only by the counts and field widths before it. Counts go out in 16 bits, so each counted list
// must stay within 65535 entries.
std::vector<uint8_t> WriteMs3d(const Ms3dModelOut& model)
{
    ByteWriter out;
    out.Chars("MS3D000000", 10);
    out.I32(model.version);

    // The format's reference count: how many triangle corners use the vertex.
    std::vector<uint32_t> refCounts(model.vertices.size(), 0);
    // This pass has to come first because vertex records, which carry the count, precede the
    // triangles. Triangles 0,1,2 and 0,2,3 give counts 2, 1, 2, 1.
    for (const Ms3dTriangleOut& tri : model.triangles) {
        for (const uint16_t index : tri.vertexIndices) {
            // The bound keeps an index past the last vertex from writing outside refCounts.
            if (index < refCounts.size()) refCounts[index]++;
        }
    }

    out.U16(static_cast<uint32_t>(model.vertices.size()));
    for (size_t i = 0; i < model.vertices.size(); i++) {
        const Ms3dVertexOut& v = model.vertices[i];
        out.U8(v.flags);
        AppendFloats(&out, v.position, 3);
        // The cast keeps the bits, so the default boneId of -1 is stored as 255.
        out.U8(static_cast<uint8_t>(v.boneId));
        // Clamped because the field is one byte: 300 uses are stored as 255 rather than wrapping
        // to 44.
        out.U8(refCounts[i] > 255 ? 255 : refCounts[i]);
    }

    out.U16(static_cast<uint32_t>(model.triangles.size()));
    for (const Ms3dTriangleOut& tri : model.triangles) {
        out.U16(tri.flags);
        for (const uint16_t index : tri.vertexIndices) out.U16(index);
        for (const auto& normal : tri.vertexNormals) AppendFloats(&out, normal, 3);
        // All three s values come before the three t values, not as s, t pairs per corner.
        AppendFloats(&out, tri.s, 3);
        AppendFloats(&out, tri.t, 3);
        out.U8(tri.smoothingGroup);
        out.U8(tri.groupIndex);
    }

    out.U16(static_cast<uint32_t>(model.groups.size()));
    for (const Ms3dGroupOut& group : model.groups) {
        out.U8(group.flags);
        out.Text(group.name, 32);
        out.U16(static_cast<uint32_t>(group.triangleIndices.size()));
        for (const uint16_t index : group.triangleIndices) out.U16(index);
        out.U8(static_cast<uint8_t>(group.materialIndex));
    }

    out.U16(static_cast<uint32_t>(model.materials.size()));
    for (const Ms3dMaterialOut& material : model.materials) {
        out.Text(material.name, 32);
        AppendFloats(&out, material.ambient, 4);
        AppendFloats(&out, material.diffuse, 4);
        AppendFloats(&out, material.specular, 4);
        AppendFloats(&out, material.emissive, 4);
        out.F32(material.shininess);
        out.F32(material.transparency);
        out.U8(static_cast<uint8_t>(material.mode));
        out.Text(material.texture, 128);
        out.Text(material.alphamap, 128);
    }

    out.F32(model.animationFPS);
    out.F32(model.currentTime);
    out.I32(model.totalFrames);

    out.U16(static_cast<uint32_t>(model.joints.size()));
    for (const Ms3dJointOut& joint : model.joints) {
        out.U8(joint.flags);
        out.Text(joint.name, 32);
        out.Text(joint.parentName, 32);
        AppendFloats(&out, joint.rotation, 3);
        AppendFloats(&out, joint.position, 3);
        // Both key counts precede both lists, rotation first, so the two AppendKeys calls must
        // keep that order.
        out.U16(static_cast<uint32_t>(joint.rotKeys.size()));
        out.U16(static_cast<uint32_t>(joint.transKeys.size()));
        AppendKeys(&out, joint.rotKeys);
        AppendKeys(&out, joint.transKeys);
    }

    // With an empty comment the file ends at the last joint.
    if (!model.comment.empty()) {
        out.I32(1);  // comment sub-version
        // The zero counts must still be written, as a reader steps over them to reach the model
        // comment.
        out.U32(0);  // group comments
        out.U32(0);  // material comments
        out.U32(0);  // joint comments
        out.U32(1);  // model comments: length, then the text without a NUL
        out.U32(static_cast<uint32_t>(model.comment.size()));
        out.Chars(model.comment.data(), model.comment.size());
    }
    return out.bytes;
}
