// Builds the fixture car model, car data files and sky archive in memory.
#include "support/CarFixture.h"

#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

namespace {
// The builders here fill the pack tools' output structs with tiny shapes, serialise them to MS3D
// or TGA bytes and wrap those as lumps in a car file or a resource archive. In both containers the
// model lump comes first and the textures follow with type 1. Nothing touches the disk, so a test
// decides itself where the bytes go.
std::vector<uint8_t> PaintBytes(uint8_t shade)
{
    const uint8_t pixels[2 * 2 * 3] = {shade, 0, 0, shade, 0, 0, shade, 0, 0, shade, 0, 0};
    return WriteTga(pixels, 2, 2, 24, false);
}

// The bone is an index into the model's joints, or -1 for a vertex attached to none, as in the sky
// model.
Ms3dVertexOut Vertex(float x, float y, float z, int8_t bone)
{
    Ms3dVertexOut v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.boneId = bone;
    return v;
}

Ms3dTriangleOut Triangle(uint16_t a, uint16_t b, uint16_t c)
{
    Ms3dTriangleOut t;
    t.vertexIndices[0] = a;
    t.vertexIndices[1] = b;
    t.vertexIndices[2] = c;
    return t;
}

Ms3dJointOut Joint(int index, float x, float y, float z)
{
    Ms3dJointOut j;
    j.name = "joint" + std::to_string(index);
    j.position[0] = x;
    j.position[1] = y;
    j.position[2] = z;
    return j;
}
}  // namespace

std::vector<uint8_t> CarModelBytes()
{
    // The whole box is bound to this joint. The wheel joints exist for the animation but carry no
    // geometry.
    constexpr int8_t kBody = 11;
    Ms3dModelOut m;
    const float corners[8][3] = {{-1, 0, -2}, {1, 0, -2}, {1, 1, -2}, {-1, 1, -2},
                                 {-1, 0, 2},  {1, 0, 2},  {1, 1, 2},  {-1, 1, 2}};
    for (const auto& c : corners) m.vertices.push_back(Vertex(c[0], c[1], c[2], kBody));
    // Two triangles per side, in the order z = -2, z = 2, left, right, bottom, top. Corners run
    // counter-clockwise seen from outside, so a changed order would turn a face inwards.
    const uint16_t faces[12][3] = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 4, 7}, {0, 7, 3},
                                   {1, 2, 6}, {1, 6, 5}, {0, 1, 5}, {0, 5, 4}, {3, 7, 6}, {3, 6, 2}};
    Ms3dGroupOut body;
    body.name = "body";
    for (const auto& f : faces) {
        // The index is taken before the push, so the first triangle gets 0.
        body.triangleIndices.push_back(static_cast<uint16_t>(m.triangles.size()));
        m.triangles.push_back(Triangle(f[0], f[1], f[2]));
    }
    m.groups.push_back(body);

    // 0-4 unused by the car, 5 and 6 the knuckles, 7 and 8 the rear wheels,
    // 9 and 10 the front wheels, 11 the body.
    const float places[12][3] = {{0, 0, 0},       {0, 0, 0},      {0, 0, 0},       {0, 0, 0},
                                 {0, 0, 0},       {-1, 0.3f, 1.3f}, {1, 0.3f, 1.3f}, {-1, 0.3f, -1.3f},
                                 {1, 0.3f, -1.3f}, {-1, 0.3f, 1.3f}, {1, 0.3f, 1.3f}, {0, 0, 0}};
    // Vertices refer to joints by position in this list, so the order of the places must stay.
    for (int i = 0; i < 12; ++i) m.joints.push_back(Joint(i, places[i][0], places[i][1], places[i][2]));
    return WriteMs3d(m);
}

std::vector<uint8_t> CarFileBytes(const CarFileParams& params, int paints)
{
    std::vector<LumpOut> lumps;
    LumpOut model;
    model.bytes = CarModelBytes();
    lumps.push_back(model);
    for (int i = 0; i < paints; ++i) {
        LumpOut paint;
        // Paints differ by shade so that they can be told apart: 40, 90, 140, 190, 240. The cast
        // wraps a sixth from 290 to 34.
        paint.bytes = PaintBytes(static_cast<uint8_t>(40 + 50 * i));
        paint.type = 1;
        lumps.push_back(paint);
    }
    return WriteCarFile(params, lumps);
}

std::vector<uint8_t> CarFileBytes(const std::string& displayName, int paints)
{
    CarFileParams params;
    params.name = displayName;
    return CarFileBytes(params, paints);
}

std::vector<uint8_t> SkyArchiveBytes()
{
    Ms3dModelOut m;
    m.vertices = {Vertex(-1, 1, -1, -1), Vertex(1, 1, -1, -1), Vertex(0, 1, 1, -1)};
    m.triangles = {Triangle(0, 1, 2)};
    Ms3dGroupOut dome;
    dome.name = "dome";
    dome.triangleIndices = {0};
    // Refers to the single default material added below, which has to be there for the index to
    // hold.
    dome.materialIndex = 0;
    m.groups.push_back(dome);
    m.materials.push_back(Ms3dMaterialOut{});
    LumpOut model;
    model.bytes = WriteMs3d(m);
    LumpOut texture;
    texture.bytes = PaintBytes(200);
    texture.type = 1;
    return WriteResourceArchive({model, texture});
}
