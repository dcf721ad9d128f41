// The glTF importer on models written here byte by byte from the glTF 2.0
// tables: a box and four cylinders named as people name them, in metres with
// Z up and in centimetres with Y up, as .glb and as .gltf with its buffer
// beside it; models without wheels; and damaged files.
#include "data/CarCheck.h"
#include "data/CarFile.h"
#include "support/CarFixture.h"
#include "tools/packlib/GltfExport.h"
#include "data/MilkshapeModel.h"
#include "image/TGALoader.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"
#include "tools/ModelFixture.h"
#include "tools/RunPack.h"
#include "tools/packlib/GltfImport.h"
#include "tools/packlib/GltfScene.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <array>
#include <string>
#include <vector>

namespace {

struct P3 {
    double x, y, z;
};

// The car as designed: x left, y up, z forward, metres.
constexpr double kWheelRadius = 0.35, kWheelHalfWidth = 0.12, kTrack = 0.8, kAxle = 1.4;

// How a model file holds the car: a rotation and a unit.
struct Frame {
    const char* what;
    double m[3][3];  // file = unit * m * car
    double unit;
};
const Frame kZUpMetres = {"metres, Z up, facing -Y", {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 1.0};
const Frame kYUpCentimetres = {"centimetres, Y up, facing +X", {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, 100.0};

P3 ToFile(const Frame& f, P3 p)
{
    const double v[3] = {p.x, p.y, p.z};
    double o[3];
    for (int r = 0; r < 3; ++r) o[r] = f.unit * (f.m[r][0] * v[0] + f.m[r][1] * v[1] + f.m[r][2] * v[2]);
    return {o[0], o[1], o[2]};
}

struct Mesh {
    std::vector<P3> points;
    std::vector<uint16_t> indices;
};

void Quad(Mesh& m, int a, int b, int c, int d) { m.indices.insert(m.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c), uint16_t(a), uint16_t(c), uint16_t(d)}); }

// The body: a box from 0.3 m to 1.4 m high, 4 m long, 1.8 m wide.
Mesh BodyBox(const Frame& f)
{
    Mesh m;
    for (int i = 0; i < 8; ++i) m.points.push_back(ToFile(f, {i & 1 ? 0.9 : -0.9, i & 2 ? 1.4 : 0.3, i & 4 ? 2.0 : -2.0}));
    Quad(m, 0, 2, 3, 1);
    Quad(m, 4, 5, 7, 6);
    Quad(m, 0, 1, 5, 4);
    Quad(m, 2, 6, 7, 3);
    Quad(m, 0, 4, 6, 2);
    Quad(m, 1, 3, 7, 5);
    return m;
}

// A wheel: a 16-sided cylinder about the car's x axis, centred on the origin
// (each wheel node moves it to its place).
Mesh WheelCylinder(const Frame& f)
{
    Mesh m;
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        for (double x : {-kWheelHalfWidth, kWheelHalfWidth}) m.points.push_back(ToFile(f, {x, kWheelRadius * std::cos(a), kWheelRadius * std::sin(a)}));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        Quad(m, 2 * i, 2 * j, 2 * j + 1, 2 * i + 1);
    }
    for (int i = 1; i + 1 < n; ++i) {
        m.indices.insert(m.indices.end(), {0, uint16_t(2 * (i + 1)), uint16_t(2 * i)});
        m.indices.insert(m.indices.end(), {1, uint16_t(2 * i + 1), uint16_t(2 * (i + 1) + 1)});
    }
    return m;
}

void PutF32(std::vector<uint8_t>& b, float v)
{
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Names of the body and the four wheel nodes (FL, FR, RL, RR).
struct Naming {
    const char* body;
    const char* wheels[4];
};
const Naming kUnderscores = {"Body", {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"}};
const Naming kDots = {"chassis", {"wheel.front.left", "wheel.front.right", "wheel.rear.left", "wheel.rear.right"}};
const Naming kCamelCase = {"CarBody", {"FrontLeftWheel.001", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"}};
const Naming kNoWheels = {"Body", {"Disc1", "Disc2", "Disc3", "Disc4"}};

// Changes to the document: damage, and a picture for the body.
struct Damage {
    std::string bodyPicture;           // the picture's uri: the body wears it, white
    std::string bodyPositionAccessor;  // replaces the body's position accessor object
    std::string rootChildren;          // replaces the root's children list
    uint64_t bufferViewOffset = 0;     // added to the first buffer view's byteOffset
};

// The box and the cylinders: buffer views 0 (body positions), 1 (body
// indices), 2 (wheel positions), 3 (wheel indices); the four wheel nodes are
// children of the body node and carry the cylinder to their places.
struct Document {
    std::string json;
    std::vector<uint8_t> bin;
};

Document MakeDocument(const Frame& f, const Naming& names, const Damage& damage = {})
{
    const Mesh body = BodyBox(f);
    const Mesh wheel = WheelCylinder(f);
    Document d;
    std::vector<size_t> offsets;
    const auto points = [&](const Mesh& m) {
        offsets.push_back(d.bin.size());
        for (const P3& p : m.points) {
            PutF32(d.bin, float(p.x));
            PutF32(d.bin, float(p.y));
            PutF32(d.bin, float(p.z));
        }
    };
    const auto indices = [&](const Mesh& m) {
        offsets.push_back(d.bin.size());
        for (uint16_t i : m.indices) PutU16(d.bin, i);
        while (d.bin.size() % 4 != 0) d.bin.push_back(0);
    };
    points(body);
    indices(body);
    points(wheel);
    indices(wheel);
    // Body texture coordinates as normalised bytes: (x, z) of each corner.
    offsets.push_back(d.bin.size());
    for (size_t i = 0; i < body.points.size(); ++i) d.bin.insert(d.bin.end(), {uint8_t(i & 1 ? 255 : 0), uint8_t(i & 4 ? 255 : 0)});
    offsets.push_back(d.bin.size());

    const auto view = [&](int i) {
        return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offsets[i] + (i == 0 ? damage.bufferViewOffset : 0)) +
               ",\"byteLength\":" + std::to_string(offsets[i + 1] - offsets[i]) + "}";
    };
    const auto bounds = [](const Mesh& m) {
        P3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (const P3& p : m.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        return ",\"min\":[" + Num(lo.x) + "," + Num(lo.y) + "," + Num(lo.z) + "],\"max\":[" + Num(hi.x) + "," + Num(hi.y) + "," + Num(hi.z) + "]";
    };
    const std::string bodyPositions = damage.bodyPositionAccessor.empty()
                                          ? "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(body.points.size()) +
                                                ",\"type\":\"VEC3\"" + bounds(body) + "}"
                                          : damage.bodyPositionAccessor;
    std::string nodes = "{\"name\":\"" + std::string(names.body) + "\",\"mesh\":0,\"children\":" +
                        (damage.rootChildren.empty() ? "[1,2,3,4]" : damage.rootChildren) + "}";
    const P3 places[4] = {{kTrack, kWheelRadius, kAxle}, {-kTrack, kWheelRadius, kAxle}, {kTrack, kWheelRadius, -kAxle}, {-kTrack, kWheelRadius, -kAxle}};
    for (int w = 0; w < 4; ++w) {
        const P3 t = ToFile(f, places[w]);
        nodes += ",{\"name\":\"" + std::string(names.wheels[w]) + "\",\"mesh\":1,\"translation\":[" + Num(t.x) + "," + Num(t.y) + "," + Num(t.z) + "]}";
    }
    const std::string bodyLook = damage.bodyPicture.empty() ? "{\"baseColorFactor\":[0.8,0.1,0.1,1]}" : "{\"baseColorTexture\":{\"index\":0}}";
    const std::string pictures =
        damage.bodyPicture.empty() ? "" : "\"images\":[{\"uri\":\"" + damage.bodyPicture + "\"}],\"textures\":[{\"source\":0}],";
    d.json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"written by hand\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
             "\"nodes\":[" + nodes + "],"
             "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":4},\"indices\":1,\"material\":0}]},"
             "{\"primitives\":[{\"attributes\":{\"POSITION\":2},\"indices\":3,\"material\":1}]}],"
             "\"materials\":[{\"pbrMetallicRoughness\":" + bodyLook + "},"
             "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.05,0.05,0.05,1]}}],"
             "\"accessors\":[" + bodyPositions + ","
             "{\"bufferView\":1,\"componentType\":5123,\"count\":" + std::to_string(body.indices.size()) + ",\"type\":\"SCALAR\"},"
             "{\"bufferView\":2,\"componentType\":5126,\"count\":" + std::to_string(wheel.points.size()) + ",\"type\":\"VEC3\"" + bounds(wheel) + "},"
             "{\"bufferView\":3,\"componentType\":5123,\"count\":" + std::to_string(wheel.indices.size()) + ",\"type\":\"SCALAR\"},"
             "{\"bufferView\":4,\"componentType\":5121,\"normalized\":true,\"count\":" + std::to_string(body.points.size()) + ",\"type\":\"VEC2\"}],"
             "\"bufferViews\":[" + view(0) + "," + view(1) + "," + view(2) + "," + view(3) + "," + view(4) + "]," + pictures +
             "\"buffers\":[{BUFFER\"byteLength\":" + std::to_string(d.bin.size()) + "}]}";
    return d;
}

std::string WithBuffer(std::string json, const std::string& member)
{
    return json.replace(json.find("{BUFFER"), 7, "{" + member);
}

// The binary container: header, JSON chunk padded with spaces, BIN chunk.
std::vector<uint8_t> Glb(const Document& d)
{
    std::string json = WithBuffer(d.json, "");
    while (json.size() % 4 != 0) json += ' ';
    std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
    PutU32(out, 2);
    PutU32(out, uint32_t(12 + 8 + json.size() + 8 + d.bin.size()));
    PutU32(out, uint32_t(json.size()));
    PutU32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    PutU32(out, uint32_t(d.bin.size()));
    PutU32(out, 0x004E4942);
    out.insert(out.end(), d.bin.begin(), d.bin.end());
    return out;
}

using fixture::Imported;

Imported Import(const GltfScene& scene, std::function<void(ImportOptions&)> tweak = nullptr)
{
    ImportOptions options;
    options.fallbackName = "fixture";
    if (tweak) tweak(options);
    Imported r;
    r.ok = ImportCar(scene, options, {}, &r.car, &r.report, &r.error);
    return r;
}

// The car file's model as written, vertices in model space.
bool ReadModel(const TempDir& dir, const std::vector<uint8_t>& car, MS3D* model)
{
    const std::string path = dir.Write("check.car", car);
    DATAFILE file;
    return file.Open(path.c_str()) && file.SeekLump(0) && model->LoadFromFStream(&file.stream);
}

struct Extent {
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
};

Extent ExtentOf(const MS3D& m, std::function<bool(int)> bone)
{
    Extent e;
    for (int v = 0; v < m.numVertices; ++v) {
        if (!bone(m.vertices[v].boneId)) continue;
        const float p[3] = {m.vertices[v].position.x, m.vertices[v].position.y, m.vertices[v].position.z};
        for (int k = 0; k < 3; ++k) {
            e.lo[k] = std::min(e.lo[k], p[k]);
            e.hi[k] = std::max(e.hi[k], p[k]);
        }
    }
    return e;
}

std::vector<uint8_t> SolidPng(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::vector<unsigned char> png;
    std::string error;
    EXPECT_TRUE(EncodePng(rgb.data(), 4, 4, 12, 24, &png, &error)) << error;
    return std::vector<uint8_t>(png.begin(), png.end());
}

// What each paint of a car file shows where the triangles of each joint
// sample it: the colour of the texel under the first corner of the first
// triangle on that joint.
std::vector<std::map<int, std::array<int, 3>>> PaintColours(const TempDir& dir, const std::vector<uint8_t>& car)
{
    std::vector<std::map<int, std::array<int, 3>>> out;
    const std::string path = dir.Write("paints.car", car);
    DATAFILE file;
    MS3D m;
    if (!file.Open(path.c_str()) || !file.SeekLump(0) || !m.LoadFromFStream(&file.stream)) return out;
    for (uint32_t lump = 1; lump < file.header.lumpCount; ++lump) {
        Texture t;
        if (!file.SeekLump(static_cast<int>(lump)) || !LoadTGA2(&t, &file.stream)) return out;
        std::map<int, std::array<int, 3>> colours;
        for (int i = 0; i < m.numTriangles; ++i) {
            const int bone = m.vertices[m.triangles[i].vertexIndices[0]].boneId;
            if (colours.count(bone) != 0) continue;
            const int x = std::min<int>(t.width - 1, static_cast<int>(m.triangles[i].s[0] * t.width));
            const int y = std::min<int>(t.height - 1, static_cast<int>((1.0f - m.triangles[i].t[0]) * t.height));
            const unsigned char* texel = t.imageData + (static_cast<size_t>(y) * t.width + x) * (t.bpp / 8);
            colours[bone] = {texel[0], texel[1], texel[2]};
        }
        out.push_back(colours);
    }
    return out;
}

TEST(GltfImport, BoxAndFourCylindersBecomeACarOfTheAskedLengthOnTheGroundFacingForward)
{
    TempDir dir;
    const Naming* namings[] = {&kUnderscores, &kDots, &kCamelCase};
    const Frame* frames[] = {&kZUpMetres, &kYUpCentimetres};
    for (const Naming* naming : namings) {
        for (const Frame* frame : frames) {
            SCOPED_TRACE(std::string(naming->wheels[0]) + ", " + frame->what);
            // Metres as .glb; centimetres as .gltf with its buffer and the
            // body's picture in files beside it.
            const bool beside = frame == &kYUpCentimetres;
            Damage picture;
            if (beside) picture.bodyPicture = "paint.png";
            const Document doc = MakeDocument(*frame, *naming, picture);
            std::string path;
            if (!beside) {
                path = dir.Write("car.glb", Glb(doc));
            } else {
                dir.Write("car.bin", doc.bin);
                dir.Write("paint.png", SolidPng(30, 60, 200));
                path = dir.Write("car.gltf", WithBuffer(doc.json, "\"uri\":\"car.bin\","));
            }
            GltfScene scene;
            std::string error;
            ASSERT_TRUE(ReadGltfFile(path, &scene, &error)) << error;
            for (float length : {4.6f, 3.0f}) {
                SCOPED_TRACE(length);
                const Imported r = Import(scene, [length](ImportOptions& o) { o.length = length; });
                ASSERT_TRUE(r.ok) << r.error;
                MS3D m;
                ASSERT_TRUE(ReadModel(dir, r.car, &m));
                ASSERT_EQ(m.numJoints, 12);
                const Extent all = ExtentOf(m, [](int) { return true; });
                const Extent wheels = ExtentOf(m, [](int b) { return b >= 7 && b <= 10; });
                const Extent body = ExtentOf(m, [](int b) { return b == 11; });
                const float k = length / 4.0f;  // the box is 4 m long
                EXPECT_NEAR(all.hi[2] - all.lo[2], length, 1e-4f);
                EXPECT_NEAR(wheels.lo[1], 0.0f, 1e-5f);                      // standing on the ground
                EXPECT_NEAR(body.lo[1], 0.3f * k, 1e-4f);                    // the body above it
                EXPECT_NEAR(body.hi[1] - body.lo[1], 1.1f * k, 1e-4f);       // upright
                EXPECT_NEAR(all.hi[0] + all.lo[0], 0.0f, 1e-4f);             // centred
                EXPECT_NEAR(all.hi[2] + all.lo[2], 0.0f, 1e-4f);
                // Each named wheel on its own joint, where it belongs: front
                // toward +z, left toward +x.
                const int joints[4] = {9, 10, 7, 8};
                for (int w = 0; w < 4; ++w) {
                    const Extent e = ExtentOf(m, [&](int b) { return b == joints[w]; });
                    const float cx = 0.5f * (e.lo[0] + e.hi[0]), cz = 0.5f * (e.lo[2] + e.hi[2]), cy = 0.5f * (e.lo[1] + e.hi[1]);
                    EXPECT_NEAR(cx, (w % 2 == 0 ? kTrack : -kTrack) * k, 1e-4f) << naming->wheels[w];
                    EXPECT_NEAR(cz, (w < 2 ? kAxle : -kAxle) * k, 1e-4f) << naming->wheels[w];
                    // The joint stands at the wheel's centre.
                    const int knuckleOrAxle = w < 2 ? 1 : 2;
                    EXPECT_NEAR(m.joints[knuckleOrAxle].position.z, cz, 1e-4f);
                    EXPECT_NEAR(m.joints[knuckleOrAxle].position.y, cy, 1e-4f);
                }
                EXPECT_EQ(r.report.paints, 1);
                const std::array<int, 3> bodyColour = beside ? std::array<int, 3>{30, 60, 200} : std::array<int, 3>{204, 26, 26};
                EXPECT_EQ(PaintColours(dir, r.car).at(0).at(11), bodyColour);
            }
        }
    }
}

TEST(GltfImport, TheNameTableKnowsTheUsualNamesAndNothingElse)
{
    const struct {
        const char* name;
        int role;
    } cases[] = {
        {"wheel_fl", kWheelFL}, {"Wheel.Front.Left", kWheelFL}, {"FrontLeftWheel", kWheelFL}, {"front_wheel_left", kWheelFL},
        {"WHEEL-FR", kWheelFR}, {"tyre_rear_right", kWheelRR}, {"BackLeftTire", kWheelRL}, {"wheel_rl.003", kWheelRL},
        {"RR_Wheel", kWheelRR}, {"Wheel.Front.L", kWheelFL}, {"Wheel_Back.R", kWheelRR}, {"Wheel_Front_L", kWheelFL},
        {"Wheel.Rear.R.001", kWheelRR}, {"FrontWheels", -1}, {"Wheel1", -1}, {"body", -1}, {"wheel", -1}, {"steering_wheel", -1}, {"Wheels", -1}, {"front_left_door", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(WheelRoleOfName(c.name), c.role) << c.name;
}

TEST(GltfImport, WheelsNamedOtherwiseAreFoundThroughTheOptions)
{
    GltfScene scene;
    std::string error;
    ASSERT_TRUE(ReadGltf(Glb(MakeDocument(kZUpMetres, kNoWheels)), "", &scene, &error)) << error;
    const Imported r = Import(scene, [](ImportOptions& o) {
        o.wheelNodes[kWheelFL] = "Disc1";
        o.wheelNodes[kWheelFR] = "disc2";  // case does not matter
        o.wheelNodes[kWheelRL] = "Disc3";
        o.wheelNodes[kWheelRR] = "Disc4";
    });
    EXPECT_TRUE(r.ok) << r.error;
    const Imported wrong = Import(scene, [](ImportOptions& o) { o.wheelNodes[kWheelFL] = "Disc9"; });
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.error.find("--wheel-fl names \"Disc9\""), std::string::npos) << wrong.error;
}

// Several textures go into one atlas; each part keeps its own picture. Given
// pictures become paints in place of the main texture, and variants mix
// textured and plain looks, all on one layout.
TEST(GltfImport, PaintsFromTexturesGivenPicturesAndVariantsShareOneAtlas)
{
    TempDir dir;
    GltfScene base;
    std::string error;
    ASSERT_TRUE(ReadGltf(Glb(MakeDocument(kZUpMetres, kUnderscores)), "", &base, &error)) << error;
    for (GltfPart& part : base.parts) {
        part.uvs.clear();
        for (size_t v = 0; v < part.positions.size() / 3; ++v) part.uvs.insert(part.uvs.end(), {(v % 3) / 2.0f, (v % 5) / 4.0f});
    }
    base.images = {SolidPng(250, 0, 0), SolidPng(0, 250, 0)};
    // A texture is worn times its material's colour: white leaves it as it is.
    for (float& c : base.materials[0].baseColour) c = 1.0f;
    base.imageNames = {"red", "green"};
    using Colour = std::array<int, 3>;
    const Colour red = {250, 0, 0}, green = {0, 250, 0}, blue = {0, 0, 250}, yellow = {255, 255, 0};
    const Colour tyre = {13, 13, 13};  // the wheels' base colour 0.05

    GltfScene two = base;
    two.materials[0].image = 0;
    two.materials[1].image = 1;
    two.materials[1].baseColour[0] = two.materials[1].baseColour[1] = two.materials[1].baseColour[2] = 1.0f;
    Imported r = Import(two);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::map<int, Colour>> paints = PaintColours(dir, r.car);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0][11], red);
    for (int j = 7; j <= 10; ++j) EXPECT_EQ(paints[0][j], green) << j;

    GltfScene painted = base;
    painted.materials[0].image = 0;
    r = Import(painted, [](ImportOptions& o) { o.paintPictures = {SolidPng(0, 0, 250), SolidPng(255, 255, 0)}; });
    ASSERT_TRUE(r.ok) << r.error;
    paints = PaintColours(dir, r.car);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0][11], blue);
    EXPECT_EQ(paints[1][11], yellow);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(paints[p][9], tyre);
    EXPECT_FALSE(Import(base, [](ImportOptions& o) { o.paintPictures = {SolidPng(0, 0, 250)}; }).ok);  // no texture to replace

    // A paint picture may be any TGA: here one with an ID field and its top row first.
    std::vector<uint8_t> tga = {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20, 'I', 'D'};
    for (int i = 0; i < 4; ++i) tga.insert(tga.end(), {250, 0, 0});  // B, G, R: blue
    r = Import(painted, [&tga](ImportOptions& o) { o.paintPictures = {tga}; });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(PaintColours(dir, r.car).at(0).at(11), blue);

    GltfScene variants = painted;
    GltfMaterial plain;
    plain.baseColour[0] = plain.baseColour[1] = 1.0f;
    plain.baseColour[2] = 0.0f;
    variants.materials.push_back(plain);
    variants.variants = {"red", "yellow"};
    for (GltfPart& part : variants.parts) part.variantMaterials = {-2, part.material == 0 ? 2 : -2};
    r = Import(variants);
    ASSERT_TRUE(r.ok) << r.error;
    paints = PaintColours(dir, r.car);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0][11], red);
    EXPECT_EQ(paints[1][11], yellow);
    EXPECT_EQ(paints[1][10], tyre);
}

// tarvo-pack as a user runs it: a good model becomes a file Tarvo accepts; a
// model without wheels is refused with its node names, and nothing is written.
TEST(GltfImportCommand, WritesACarTarvoAcceptsAndRefusesAModelWithoutWheelsListingItsNodes)
{
    TempDir dir;
    const std::string good = dir.Write("good.glb", Glb(MakeDocument(kZUpMetres, kCamelCase)));
    RunResult r = RunPack("import " + good + " " + dir.File("good.car") + " --name 'Box Car' --mass 1234");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"Box Car\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("mass 1234"), std::string::npos) << r.output;
    r = RunPack("verify " + dir.File("good.car"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("accepted"), std::string::npos) << r.output;

    // Square blocks at the corners are not wheels.
    fixture::GlbBuilder blocks;
    const int body = blocks.Node("Body", blocks.MeshOf(fixture::Body()));
    for (int w = 0; w < 4; ++w) {
        const fixture::P3 c = fixture::WheelCentre(w);
        blocks.Node("Disc" + std::to_string(w + 1), blocks.MeshOf(fixture::Box({c.x - 0.1, 0.0, c.z - 0.35}, {c.x + 0.1, 0.7, c.z + 0.35})), body);
    }
    const std::string bare = dir.Write("bare.glb", blocks.Glb());
    dir.Write("keep.car", std::string("not replaced"));
    r = RunPack("import " + bare + " " + dir.File("keep.car"));
    EXPECT_EQ(r.status, 1) << r.output;
    for (const char* name : {"front-left", "\"Body\"", "\"Disc1\"", "\"Disc4\"", "--wheel-fl"}) {
        EXPECT_NE(r.output.find(name), std::string::npos) << name << "\n" << r.output;
    }
    const std::vector<unsigned char> kept = ReadFileBytes(dir.File("keep.car"));
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "not replaced");
}

// Damaged files: each refused with a message that says what is wrong, before
// anything is read out of bounds or allocated from a hostile count.
TEST(GltfImport, DamagedFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = Glb(MakeDocument(kZUpMetres, kUnderscores));
    const auto damaged = [](const Damage& d) { return Glb(MakeDocument(kZUpMetres, kUnderscores, d)); };
    const auto positions = [&](const std::string& accessor) {
        Damage d;
        d.bodyPositionAccessor = accessor;
        return damaged(d);
    };
    const auto children = [&](const std::string& list) {
        Damage d;
        d.rootChildren = list;
        return damaged(d);
    };
    Damage farView;
    farView.bufferViewOffset = 1u << 20;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> binChunkTooLong = good;
    const uint32_t jsonLength = binChunkTooLong[12] | (binChunkTooLong[13] << 8) | (binChunkTooLong[14] << 16);
    binChunkTooLong[20 + jsonLength + 2] = 0x10;  // BIN chunk length + 1 MiB

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"cut in the JSON chunk", std::vector<uint8_t>(good.begin(), good.begin() + 200), "cut short"},
        {"cut in the BIN chunk", std::vector<uint8_t>(good.begin(), good.end() - 100), "cut short"},
        {"one byte appended", longer, "appended"},
        {"BIN chunk longer than the file", binChunkTooLong, "runs past the end"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "cut short"},
        {"buffer view past its buffer", damaged(farView), "runs past the end of buffer"},
        {"accessor offset past its view",
         positions("{\"bufferView\":0,\"byteOffset\":4000,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\"}"),
         "run past the end of its buffer view"},
        {"huge vertex count",
         positions("{\"bufferView\":0,\"componentType\":5126,\"count\":4000000000,\"type\":\"VEC3\"}"), "4000000000 elements"},
        {"count just over its view",
         positions("{\"bufferView\":0,\"componentType\":5126,\"count\":9,\"type\":\"VEC3\"}"), "run past the end"},
        {"positions of the wrong type",
         positions("{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC2\"}"), "components"},
        {"node that is its own child", children("[0,1,2,3,4]"), "appears twice"},
        {"child that does not exist", children("[1,2,3,4,99]"), "does not exist"},
        {"not JSON", std::vector<uint8_t>{'{', '"', 'a', 's'}, "not valid JSON"},
    };
    for (const auto& c : cases) {
        GltfScene scene;
        std::string error;
        EXPECT_FALSE(ReadGltf(c.bytes, "", &scene, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    GltfScene scene;
    std::string error;
    EXPECT_TRUE(ReadGltf(good, "", &scene, &error)) << error;
}

TEST(GltfImport, IndicesNamingMissingVerticesAreRefused)
{
    Document doc = MakeDocument(kZUpMetres, kUnderscores);
    // The body's first index (buffer view 1 starts after 8 positions) points past its 8 vertices.
    doc.bin[8 * 12] = 200;
    GltfScene scene;
    std::string error;
    EXPECT_FALSE(ReadGltf(Glb(doc), "", &scene, &error));
    EXPECT_NE(error.find("indices name vertices"), std::string::npos) << error;
}

// A model lump followed by `paints` copies of one paint.
std::vector<LumpOut> Lumps(const LumpOut& model, const LumpOut& paint, int paints)
{
    std::vector<LumpOut> lumps(1, model);
    lumps.insert(lumps.end(), static_cast<size_t>(paints), paint);
    return lumps;
}

// A car file exported as glTF and read back.
bool ExportAndRead(const std::string& car, GltfScene* scene)
{
    std::vector<uint8_t> glb;
    std::vector<std::string> notes;
    std::string error;
    const bool ok = ExportCar(car, &glb, &notes, &error) && ReadGltf(glb, "", scene, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Export then import keeps each paint's size (a 2048 paint came back as
// 1024), as far as the car check allows all the paints together.
TEST(GltfExport, ExportedPaintsComeBackAtTheirOwnSize)
{
    TempDir dir;
    const struct {
        int side, paints, comesBackAs;
    } cases[] = {{512, 1, 512}, {2048, 1, 2048}, {4096, 3, 2048}};
    for (const auto& c : cases) {
        const int side = c.side;
        SCOPED_TRACE(side);
        const std::vector<uint8_t> texels(static_cast<size_t>(side) * side * 3, 90);
        // A bundled type's model, with wheels, wearing the large paint.
        const char* share = std::getenv("TARVO_SHARE_DIR");
        const std::string bundled = std::string(share != nullptr ? share : "stage/share/tarvo") + "/saloon.car";
        DATAFILE file;
        void* modelBytes = nullptr;
        ASSERT_TRUE(file.Open(bundled.c_str()) && file.LoadData(0, &modelBytes)) << bundled;
        LumpOut model, paint;
        model.bytes.assign(static_cast<uint8_t*>(modelBytes), static_cast<uint8_t*>(modelBytes) + file.lumps[0].size);
        delete[] static_cast<uint8_t*>(modelBytes);
        paint.type = 1;
        paint.bytes = WriteTga(texels.data(), side, side, 24, true);
        CarFileParams params;
        params.name = "Large paint";
        GltfScene scene;
        ASSERT_TRUE(ExportAndRead(dir.Write("large.car", WriteCarFile(params, Lumps(model, paint, c.paints))), &scene));
        const Imported r = Import(scene);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.report.atlasSize, c.comesBackAs);
        const CarCheck check = CheckCarBytes(r.car.data(), r.car.size(), "large");
        EXPECT_TRUE(check.usable) << check.reason;
    }
}

// A car type's name need not be UTF-8 (the header is 40 bytes of anything):
// the export still writes a document the reader takes, name and all.
TEST(GltfExport, ANameThatIsNotUtf8IsWrittenAsAReplacementCharacter)
{
    TempDir dir;
    CarFileParams params;
    params.name = "Citro\xebn";
    GltfScene scene;
    ASSERT_TRUE(ExportAndRead(dir.Write("latin1.car", CarFileBytes(params, 2)), &scene));
    EXPECT_EQ(scene.carName, "Citro\xef\xbf\xbdn");
    EXPECT_EQ(scene.variants.size(), 2u);
    EXPECT_EQ(scene.carNumbers.at("carFrame"), 1.0);
}

}  // namespace
