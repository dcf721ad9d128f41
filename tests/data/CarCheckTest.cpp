// The car-type check against damaged car data files. The fixtures are written
// byte by byte from the formats' record tables (car file header and lump
// table, MS3D items 1 to 15, TGA header), not by the project's own writers, so
// that a field-order mistake shared by a writer and a reader cannot pass.
#include "data/CarCheck.h"

#include "data/CarData.h"
#include "platform/BoundedDecode.h"
#include "support/CarFixture.h"
#include "support/HostilePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v), U16(v >> 16); }
    void F32(float f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        U32(u);
    }
    void Chars(const std::string& s, size_t n)
    {
        for (size_t i = 0; i < n; i++) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    size_t At() const { return b.size(); }
};

// Where the hand-written model keeps the values the cases damage.
struct ModelBytes {
    std::vector<uint8_t> bytes;
    size_t vertex1X = 0;         // position x of vertex 1
    size_t triangle0Normal = 0;  // first normal component of triangle 0
    size_t joint3RotationY = 0;  // rest rotation y of joint 3
    size_t joint3PositionX = 0;  // position x of joint 3, an offset from joint 0
    size_t triangle0Vertex2 = 0;  // the third vertex index of triangle 0, 16 bits
};

// Three vertices on joint 11 (and with vertices above 3, more inside the
// unit cube, used by no triangle), one triangle in one group, no materials,
// and jointCount joints with no keys: joint 0 the root, the rest its children.
ModelBytes HandModel(int jointCount, int vertices = 3)
{
    ModelBytes out;
    Bytes m;
    m.Chars("MS3D000000", 10);
    m.U32(4);
    m.U16(static_cast<uint32_t>(vertices));  // vertices: flags, x, y, z, bone id, reference count
    for (int v = 0; v < vertices; v++) {
        const float xyz[3] = {v == 1 ? 1.0f : v < 3 ? 0.0f : static_cast<float>(v % 2),
                              v == 2 ? 1.0f : v < 3 ? 0.0f : static_cast<float>(v / 2 % 2), v < 3 ? 0.0f : 1.0f};
        m.U8(0);
        if (v == 1) out.vertex1X = m.At();
        for (float c : xyz) m.F32(c);
        m.U8(jointCount > 11 ? 11 : 0);
        m.U8(1);
    }
    m.U16(1);  // triangles: flags, indices, nine normal components, s[3], t[3], smoothing, group
    m.U16(0);
    m.U16(0), m.U16(1);
    out.triangle0Vertex2 = m.At();
    m.U16(2);
    out.triangle0Normal = m.At();
    for (int k = 0; k < 3; k++) m.F32(0), m.F32(0), m.F32(1);
    for (float s : {0.0f, 1.0f, 0.0f}) m.F32(s);
    for (float t : {0.0f, 0.0f, 1.0f}) m.F32(t);
    m.U8(1), m.U8(0);
    m.U16(1);  // groups: flags, name, count, indices, material
    m.U8(0);
    m.Chars("body", 32);
    m.U16(1);
    m.U16(0);
    m.U8(0xFF);
    m.U16(0);  // materials
    m.F32(24.0f), m.F32(0.0f);  // frames per second, current time
    m.U32(1);                   // total frames
    m.U16(static_cast<uint32_t>(jointCount));
    for (int j = 0; j < jointCount; j++) {  // flags, name, parent, rotation, position, key counts
        m.U8(0);
        m.Chars("j" + std::to_string(j), 32);
        m.Chars(j == 0 ? "" : "j0", 32);
        if (j == 3) out.joint3RotationY = m.At() + 4, out.joint3PositionX = m.At() + 12;
        m.F32(0), m.F32(0), m.F32(0);
        m.F32(static_cast<float>(j % 3)), m.F32(0), m.F32(static_cast<float>(j / 3));
        m.U16(0), m.U16(0);
    }
    out.bytes = m.b;
    return out;
}

// A 2 x 2 uncompressed 24-bit TGA; bits is the pixel-depth byte.
std::vector<uint8_t> HandTga(uint32_t bits)
{
    Bytes t;
    t.U8(0), t.U8(0), t.U8(2);
    for (int i = 0; i < 9; i++) t.U8(0);
    t.U16(2), t.U16(2), t.U8(bits), t.U8(0);
    for (int i = 0; i < 12; i++) t.U8(0x80);
    return t.b;
}

struct Header {
    uint32_t scale = 100;
    int32_t mass = 1500;
    uint32_t paintType = 1;  // 1 TGA, 3 a picture decoded by its content
    int32_t maxThrottle = 80;
    uint8_t steerSpeed = 10;
    uint8_t maxSteer = 200;
    uint32_t paintLumps = 1;  // lumps 1 onwards, every one pointing at the same paint bytes
};

// The header of a run-length encoded 24-bit TGA of width x height, and one
// packet: no more than the budget reads before it refuses.
std::vector<uint8_t> TgaHeaderOnly(uint32_t width, uint32_t height)
{
    Bytes t;
    t.U8(0), t.U8(0), t.U8(10);
    for (int i = 0; i < 9; i++) t.U8(0);
    t.U16(width), t.U16(height), t.U8(24), t.U8(0);
    t.U8(0xFF), t.U8(1), t.U8(2), t.U8(3);
    return t.b;
}

// The car file container: 100-byte header, the lumps, then the lump table.
std::vector<uint8_t> HandCar(const std::vector<uint8_t>& model, const std::vector<uint8_t>& paint, Header h)
{
    Bytes c;
    c.Chars("Hand Made", 40);
    c.Chars("CARS", 4);
    c.U32(0);
    c.U32(0);  // flags
    c.U32(1 + h.paintLumps);  // lump count
    const size_t sizeCheckAt = c.At();
    c.U32(0);
    const uint32_t tableOffset = static_cast<uint32_t>(100 + model.size() + paint.size());
    c.U32(tableOffset);
    c.U32(h.scale);
    c.U32(static_cast<uint32_t>(h.maxThrottle));
    c.U8(h.steerSpeed), c.U8(h.maxSteer);
    c.U16(0);
    c.U32(static_cast<uint32_t>(h.mass));
    c.Chars("", 20);
    c.b.insert(c.b.end(), model.begin(), model.end());
    c.b.insert(c.b.end(), paint.begin(), paint.end());
    c.U32(static_cast<uint32_t>(model.size())), c.U32(100), c.U32(0), c.U32(0);
    for (uint32_t i = 0; i < h.paintLumps; i++) {
        c.U32(static_cast<uint32_t>(paint.size())), c.U32(static_cast<uint32_t>(100 + model.size())), c.U32(h.paintType), c.U32(0);
    }
    const uint32_t sizeCheck = ~static_cast<uint32_t>(c.b.size());
    for (int i = 0; i < 4; i++) c.b[sizeCheckAt + i] = static_cast<uint8_t>(sizeCheck >> (8 * i));
    return c.b;
}

std::vector<uint8_t> SlowSvgPaint()
{
    const std::string svg = SlowSvg();
    return std::vector<uint8_t>(svg.begin(), svg.end());
}

void PutFloat(std::vector<uint8_t>* bytes, size_t at, float f) { std::memcpy(bytes->data() + at, &f, sizeof f); }

std::vector<uint8_t> WithModelFloat(size_t ModelBytes::*where, float value, int vertices = 3)
{
    ModelBytes m = HandModel(12, vertices);
    PutFloat(&m.bytes, m.*where, value);
    return HandCar(m.bytes, HandTga(24), {});
}

std::vector<uint8_t> PastTheVertices()
{
    ModelBytes m = HandModel(12);
    m.bytes[m.triangle0Vertex2] = 3;  // the model has vertices 0 to 2
    return m.bytes;
}

TEST(CarCheck, DamagedCarTypesAreRefusedWithTheirReason)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> sound = HandCar(HandModel(12).bytes, HandTga(24), {});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;  // empty: usable
    };
    const Case cases[] = {
        {"sound hand-made file", sound, ""},
        {"the project's own fixture", CarFileBytes("Fixture"), ""},
        {"infinite vertex", WithModelFloat(&ModelBytes::vertex1X, inf), "lump 0: a coordinate of vertex 1 is not a finite number"},
        {"huge vertex", WithModelFloat(&ModelBytes::vertex1X, 3e38f), "vertex 1 is too large to be scaled"},
        {"NaN normal", WithModelFloat(&ModelBytes::triangle0Normal, nan), "a normal of triangle 0 is not a finite number"},
        {"NaN joint rotation", WithModelFloat(&ModelBytes::joint3RotationY, nan), "the rotation of joint 3 is not a finite number"},
        // finite but absurd: a vertex or a joint far from everything else
        {"a vertex at 1e6", WithModelFloat(&ModelBytes::vertex1X, 1e6f, 24),
         "lump 0: vertex 1 lies 1e+06 units from the model's own bounds (1 units across, without its farthest "
         "twentieth of vertices); a part may lie at most 4 units outside them"},
        {"a joint at 1e8", WithModelFloat(&ModelBytes::joint3PositionX, 1e8f, 24),
         "lump 0: joint 3 lies 1e+08 units from its parent; with the model's own bounds (1 units across) no two "
         "parts may lie more than"},
        {"a vertex just within reach", WithModelFloat(&ModelBytes::vertex1X, 4.9f, 24), ""},
        {"mass 0", HandCar(HandModel(12).bytes, HandTga(24), {100, 0}), "mass is 0: it must be positive"},
        {"negative mass", HandCar(HandModel(12).bytes, HandTga(24), {100, -1500}), "mass is -1500"},
        {"scale 0", HandCar(HandModel(12).bytes, HandTga(24), {0, 1500}), "scale is 0"},
        {"negative maxThrottle", HandCar(HandModel(12).bytes, HandTga(24), {100, 1500, 1, -100}), "maxThrottle is -100"},
        {"maxThrottle 0", HandCar(HandModel(12).bytes, HandTga(24), {100, 1500, 1, 0}), "maxThrottle is 0"},
        {"steerSpeed 0", HandCar(HandModel(12).bytes, HandTga(24), {100, 1500, 1, 80, 0, 200}), "steerSpeed is 0"},
        {"maxSteer 0", HandCar(HandModel(12).bytes, HandTga(24), {100, 1500, 1, 80, 10, 0}), "maxSteer is 0"},
        {"smallest usable values", HandCar(HandModel(12).bytes, HandTga(24), {1, 1, 1, 1, 1, 1}), ""},
        {"negative scale", HandCar(HandModel(12).bytes, HandTga(24), {static_cast<uint32_t>(-100), 1500}), "scale is -100"},
        {"undecodable paint", HandCar(HandModel(12).bytes, HandTga(16), {}),
         "lump 1: TGA paint cannot be decoded: \"Invalid texture information\""},
        {"too few joints", HandCar(HandModel(11).bytes, HandTga(24), {}), "lump 0: the model has 11 joints; a car needs at least 12"},
        // the model reader's own reason, not a guess at it
        {"a triangle past the vertices", HandCar(PastTheVertices(), HandTga(24), {}),
         "lump 0: the model is damaged: \"MS3D triangle refers to a vertex the model does not have\""},
        {"cut short", std::vector<uint8_t>(sound.begin(), sound.end() - 1), "size check"},
        // a paint that would keep the renderer busy for minutes: the check ends at the decode's deadline
        {"slow SVG paint", HandCar(HandModel(12).bytes, SlowSvgPaint(), {100, 1500, 3}),
         "lump 1: JPEG paint cannot be decoded: took more than 5 s of processor time to decode"},
    };
    for (const Case& c : cases) {
        const CarCheck check = CheckCarBytes(c.bytes.data(), c.bytes.size(), "label.car");
        EXPECT_EQ(check.usable, c.reason[0] == '\0') << c.what << ": " << check.reason;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.what << ": " << check.reason;
        EXPECT_EQ(check.label, "label.car");
        if (!check.usable) {
            EXPECT_EQ(CarCheckMessage(check), "label.car: " + check.reason);
        }
    }
    const CarCheck good = CheckCarBytes(sound.data(), sound.size(), "good");
    EXPECT_EQ(good.warning, "");
    EXPECT_EQ(good.name, "Hand Made");
    EXPECT_EQ(good.paints, 1);
    ASSERT_EQ(good.found.size(), 2u);
    EXPECT_EQ(good.found[0], "lump 0: model, version 4, 3 vertices, 1 triangles, 1 groups, 0 materials, 12 joints");
    EXPECT_EQ(good.found[1], "lump 1: TGA paint, 2 x 2, 24 bits, alpha mode 0");
}

// Cars whose paints would take gigabytes or minutes to decode are refused from
// their headers, each with the lump and the bound it passes; none is decoded.
TEST(CarCheck, PaintsBeyondTheBudgetAreRefusedBeforeDecoding)
{
    const std::vector<uint8_t> model = HandModel(12).bytes;
    const std::vector<uint8_t> bombJpeg = JpegHeaders(0xC2, 11585, 11585, {{1, 0x22}, {2, 0x11}, {3, 0x11}}, 1);
    Header many;
    many.paintLumps = kMaxCarPaints + 1;
    Header sixteen;
    sixteen.paintLumps = 16;
    Header nine;
    nine.paintLumps = 9;
    Header jpeg;
    jpeg.paintType = 3;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"65 paints", HandCar(model, HandTga(24), many), "the file has 65 paint lumps; a car may have at most 64"},
        {"16 lumps at one 8192 x 8192 TGA", HandCar(model, TgaHeaderOnly(8192, 8192), sixteen),
         "lump 1: the TGA paint has 67108864 pixels; one paint may have at most 16777216 pixels (4096 x 4096)"},
        {"a 32768 x 32767 TGA", HandCar(model, TgaHeaderOnly(32768, 32767), {}), "lump 1: the TGA paint has 1073709056 pixels"},
        {"just over one paint's bound", HandCar(model, TgaHeaderOnly(4097, 4096), {}), "lump 1: the TGA paint has 16781312 pixels"},
        {"nine 2048 x 2048 paints", HandCar(model, TgaHeaderOnly(2048, 2048), nine),
         "lump 9: the paints up to this one have 37748736 pixels together; a car's paints may have at most 33554432 "
         "pixels together (eight of 2048 x 2048)"},
        {"a progressive JPEG claiming 11585 x 11585", HandCar(model, bombJpeg, jpeg), "lump 1: the JPEG paint has 134212225 pixels"},
        {"a JPEG frame header cut short", HandCar(model, std::vector<uint8_t>(bombJpeg.begin(), bombJpeg.begin() + 8), jpeg),
         "lump 1: JPEG paint cannot be decoded: no picture size can be read from its header"},
        {"a TGA shorter than its header", HandCar(model, std::vector<uint8_t>(10, 0), {}), "shorter than its 18-byte header"},
    };
    for (const Case& c : cases) {
        const unsigned long decodes = BoundedDecodesStarted();
        AlertRecorder alerts;
        const CarCheck check = CheckCarBytes(c.bytes.data(), c.bytes.size(), "hostile.car");
        EXPECT_FALSE(check.usable) << c.what;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.what << ": " << check.reason;
        EXPECT_EQ(BoundedDecodesStarted(), decodes) << c.what << ": nothing is decoded";
        EXPECT_TRUE(alerts.alerts.empty()) << c.what << ": no TGA decode either";
    }
    // the largest count of small paints is fine
    Header most;
    most.paintLumps = kMaxCarPaints;
    const std::vector<uint8_t> fine = HandCar(model, HandTga(24), most);
    const CarCheck check = CheckCarBytes(fine.data(), fine.size(), "fine.car");
    EXPECT_TRUE(check.usable) << check.reason;
    EXPECT_EQ(check.paints, 64);

    // an SVG has no size in a header: it is drawn within the pixels it counts as
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"10000\"/>";
    const std::vector<uint8_t> svg = HandCar(model, std::vector<uint8_t>(doc.begin(), doc.end()), jpeg);
    const CarCheck drawn = CheckCarBytes(svg.data(), svg.size(), "svg.car");
    ASSERT_TRUE(drawn.usable) << drawn.reason;
    EXPECT_EQ(drawn.found.back(), "lump 1: JPEG paint, 4096 x 1024, 32 bits, alpha mode 0");
}

// A model far longer than the bundled ones is usable, with a word on the size
// its cars would have.
TEST(CarCheck, AHugeModelIsWarnedAboutWithItsSize)
{
    const std::vector<uint8_t> huge = HandCar(HandModel(12).bytes, HandTga(24), {30000});
    const CarCheck check = CheckCarBytes(huge.data(), huge.size(), "huge.car");
    EXPECT_TRUE(check.usable) << check.reason;
    EXPECT_EQ(check.warning,
              "the model is 300 car units long at its scale of 30000 percent, where the bundled car types are about 5: "
              "its cars would be 150 units long at the default car size, on a ground about 60 units wide (a smaller "
              "scale in the file's header fixes it)");
    const std::vector<uint8_t> large = HandCar(HandModel(12).bytes, HandTga(24), {5000});
    EXPECT_EQ(CheckCarBytes(large.data(), large.size(), "large.car").warning, "") << "50 units: ten bundled cars long";
}

TEST(CarCheck, TheFileAndTheLoaderGiveTheSameVerdictAndShowNoAlert)
{
    TempDir dir;
    const std::vector<uint8_t> bytes = HandCar(HandModel(12).bytes, HandTga(16), {});
    const std::string path = dir.Write("bad.car", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    AlertRecorder alerts;
    const CarCheck check = CheckCarFile(path);
    EXPECT_FALSE(check.usable);
    EXPECT_EQ(check.reason, CheckCarBytes(bytes.data(), bytes.size(), path).reason);

    // The loader refuses before anything needs OpenGL, and keeps the message.
    CARINFO info;
    std::strcpy(info.folder, (dir.path() + "/").c_str());
    std::strcpy(info.fileName, "bad.car");
    EXPECT_FALSE(info.LoadData(info.folder, 0.5f));
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.refusal, CarCheckMessage(check));
    EXPECT_TRUE(alerts.alerts.empty()) << "the decoder's alert is the reason, not a message of its own";

    const CarCheck missing = CheckCarFile(dir.File("none.car"));
    EXPECT_FALSE(missing.usable);
    EXPECT_NE(missing.reason.find("cannot be opened"), std::string::npos) << missing.reason;
    EXPECT_FALSE(CheckCarBytes(nullptr, 0, "nothing").usable);
}

}  // namespace
