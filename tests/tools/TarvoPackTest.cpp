// tarvo-pack as a user runs it: the built program on archives made by the
// project's writers, its verdicts with their reasons, and its exit status.
#include "platform/PictureCodec.h"
#include "support/TestSupport.h"
#include "tools/RunPack.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {


// A car body with the twelve joints a car moves, one triangle on joint 0.
std::vector<uint8_t> CarModel(int jointCount)
{
    // The count is a parameter because callers need a car body that passes (12 joints), one that
    // is refused (11) and a sky model (0). The vertices name joint 0 whatever the count, even when
    // there are no joints.
    Ms3dModelOut m;
    m.vertices.resize(3);
    m.vertices[1].position[0] = 1.0f;
    m.vertices[2].position[1] = 1.0f;
    for (Ms3dVertexOut& v : m.vertices) v.boneId = 0;
    m.triangles.resize(1);
    Ms3dGroupOut g;
    g.name = "body";
    g.triangleIndices = {0};
    g.materialIndex = 0;
    m.groups = {g};
    m.materials.resize(1);
    for (int j = 0; j < jointCount; j++) {
        Ms3dJointOut joint;
        joint.name = "j" + std::to_string(j);
        // The first joint is the root and each later one hangs directly on it, so the tree stays
        // one level deep whatever the count.
        if (j > 0) joint.parentName = "j0";
        m.joints.push_back(joint);
    }
    return WriteMs3d(m);
}

std::vector<uint8_t> Paint()
{
    // Four RGB pixels in two rows: red, green, blue, white. Four different colours make a swapped
    // channel or row change the bytes.
    const uint8_t pixels[4 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return WriteTga(pixels, 2, 2, 24, true);
}

// Builds one archive entry from raw bytes. The tests below use type 0 for a model, 1 for a TGA, 3
// for a JPEG and 2 for something that is not an image. Alpha 1 is what the command line calls
// "key" and alpha 2 what it calls "brightness"; the byte comparisons with the tool's own output
// rest on these pairs.
LumpOut Lump(std::vector<uint8_t> bytes, uint32_t type, uint32_t alpha = 0)
{
    LumpOut lump;
    lump.bytes = std::move(bytes);
    lump.type = type;
    lump.alphaMode = alpha;
    return lump;
}

// Gives the writers' bytes as the vector type the tests hand to dir.Write and compare with what
// ReadFileBytes returns.
std::vector<unsigned char> Unsigned(const std::vector<uint8_t>& b)
{
    return std::vector<unsigned char>(b.begin(), b.end());
}

// Settings that verify accepts. The first test spells the same values out as command-line options
// and compares whole files, so a value changed here must be changed there too, as must the
// "maxSteer        220" it looks for in the listing. Flags is 4, which leaves bit 0 clear; a car
// file with bit 0 set is refused.
CarFileParams Params()
{
    CarFileParams p;
    p.name = "Test Roadster";
    p.scale = 90;
    p.mass = 1200;
    p.maxThrottle = 80;
    p.maxSteer = 220;
    p.steerSpeed = 12;
    p.flags = 4;
    return p;
}

}  // namespace

TEST(TarvoPack, CarCommandWritesWhatTheWriterWritesAndVerifyAcceptsIt)
{
    TempDir dir;
    dir.Write("body.ms3d", Unsigned(CarModel(12)));
    dir.Write("red.tga", Unsigned(Paint()));
    const std::string out = dir.File("roadster.car");
    // RunPack passes its arguments through a shell, so the name with a space needs the single
    // quotes to arrive as one argument.
    const RunResult made = RunPack("car " + out +
                                   " --name 'Test Roadster' --scale 90 --mass 1200 --max-throttle 80 --max-steer 220"
                                   " --steer-speed 12 --flags 4 model:0:" + dir.File("body.ms3d") + " tga:key:" + dir.File("red.tga"));
    ASSERT_EQ(made.status, 0) << made.output;
    // The same model, paint and settings go straight through the writer, with "tga:key:" standing
    // for type 1 and alpha 1. The files must agree byte for byte, so any field the command fills
    // differently shows up here.
    const std::vector<uint8_t> expected =
        WriteCarFile(Params(), {Lump(CarModel(12), 0), Lump(Paint(), 1, 1)});
    EXPECT_EQ(ReadFileBytes(out), Unsigned(expected));

    const RunResult verified = RunPack("verify " + out);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("accepted"), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("12 joints"), std::string::npos) << verified.output;

    const RunResult listed = RunPack("list " + out);
    EXPECT_EQ(listed.status, 0) << listed.output;
    for (const char* field : {"\"Test Roadster\"", "matches the length", "maxSteer        220", "TGA"}) {
        EXPECT_NE(listed.output.find(field), std::string::npos) << field << "\n" << listed.output;
    }
}

TEST(TarvoPack, VerifyRefusesDamagedCarFilesWithAReason)
{
    TempDir dir;
    const std::vector<uint8_t> good = WriteCarFile(Params(), {Lump(CarModel(12), 0), Lump(Paint(), 1)});
    // Only the last five bytes go, so the start of the file is intact and it is the size check
    // that has to notice.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    // The car command rejects --flags 1 as bad usage, so a file with bit 0 set has to come from
    // the writer directly.
    CarFileParams flagged = Params();
    flagged.flags = 1;
    const std::vector<uint8_t> model = CarModel(12);
    // In the MS3D layout a 14-byte header and a 2-byte count come before vertices of 15 bytes
    // each, so three vertices end at byte 61. Sixty bytes therefore stop one byte short of the end
    // of the last vertex.
    const std::vector<uint8_t> cutModel(model.begin(), model.begin() + 60);
    std::vector<uint8_t> badPaint = Paint();
    // Byte 16 of a TGA header is the pixel depth. The rest of the picture stays as written, so the
    // depth alone is what the decoder objects to.
    badPaint[16] = 16;  // 16-bit pixels
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Apart from the truncated copy and the plain text, each case goes through WriteCarFile after
    // the damage is done. The archive around it is then consistent, and verify gets past the size
    // check to the fault the case is about.
    const Case cases[] = {
        {"truncated copy", truncated, "size check"},
        {"flags bit 0", WriteCarFile(flagged, {Lump(CarModel(12), 0), Lump(Paint(), 1)}), "bit 0"},
        {"no paint", WriteCarFile(Params(), {Lump(CarModel(12), 0)}), "at least one paint"},
        {"too few joints", WriteCarFile(Params(), {Lump(CarModel(11), 0), Lump(Paint(), 1)}), "11 joints"},
        {"model cut short", WriteCarFile(Params(), {Lump(cutModel, 0), Lump(Paint(), 1)}), "damaged"},
        {"paint not decodable", WriteCarFile(Params(), {Lump(CarModel(12), 0), Lump(badPaint, 1)}), "Invalid texture information"},
        {"not an archive", std::vector<uint8_t>(200, 'x'), "neither"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("bad.car", Unsigned(c.bytes));
        const RunResult r = RunPack("verify " + path);
        // Status 1 means the file was refused; status 2 is kept for bad usage, as a later test
        // checks.
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("refused"), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST(TarvoPack, CarCommandRefusesToWriteWhatTarvoWouldRefuseUnlessForced)
{
    TempDir dir;
    const std::string model = dir.Write("body.ms3d", Unsigned(CarModel(12)));
    const std::string paint = dir.Write("red.tga", Unsigned(Paint()));
    const std::string out = dir.File("heavy.car");
    const std::string lumps = " model:0:" + model + " tga:0:" + paint;
    struct Case {
        const char* options;
        const char* reason;
    };
    // The refused runs share one output path and come before the forced run, which does write it.
    // In the other order the check for an empty file would find the forced run's archive.
    for (const Case& c : {Case{"--mass 0", "mass is 0"}, Case{"--mass -5", "mass is -5"}, Case{"--scale 0", "scale is 0"}}) {
        const RunResult refused = RunPack("car " + out + " --name Heavy " + c.options + lumps);
        EXPECT_EQ(refused.status, 1) << c.options << "\n" << refused.output;
        EXPECT_NE(refused.output.find(c.reason), std::string::npos) << c.options << "\n" << refused.output;
        EXPECT_TRUE(ReadFileBytes(out).empty()) << c.options << ": nothing is written";
    }
    // Forcing overrides the refusal to write, not the verdict: the reason is still printed, and
    // verify then refuses the finished file for the same mass.
    const RunResult forced = RunPack("car " + out + " --name Heavy --mass 0 --force" + lumps);
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_NE(forced.output.find("mass is 0"), std::string::npos) << forced.output;
    const RunResult verified = RunPack("verify " + out);
    EXPECT_EQ(verified.status, 1) << verified.output;
    EXPECT_NE(verified.output.find("refused: mass is 0"), std::string::npos) << verified.output;
}

// Paints as users have them: a PNG and a TGA with an ID field and its top
// row first go in as the loader's TGA; a file that is no picture is refused
// unless forced.
TEST(TarvoPack, CarCommandConvertsPaintsIntoTheFormTheLoaderReads)
{
    TempDir dir;
    const std::string model = dir.Write("body.ms3d", Unsigned(CarModel(12)));
    const uint8_t rgb[4 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<unsigned char> png;
    std::string error;
    // The 6 is the length of a row in bytes: 2 pixels of 3 bytes each, with no padding.
    ASSERT_TRUE(EncodePng(rgb, 2, 2, 6, 24, &png, &error)) << error;
    const std::string pngPaint = dir.Write("paint.png", png);
    // An 18-byte header for an uncompressed 2 x 2 picture of 24 bits. The first byte announces a
    // 4-byte ID, so the pixels begin at 18 + 4 = 22, and the 0x20 in the last header byte says the
    // top row comes first.
    std::vector<unsigned char> tga = {4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20, 'G', 'I', 'M', 'P'};
    // TGA stores blue first, so each pixel is written backwards: red, 255 0 0 in the array,
    // becomes 0 0 255.
    for (int i = 0; i < 4; ++i) tga.insert(tga.end(), {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]});
    const std::string tgaPaint = dir.Write("gimp.tga", tga);
    const std::string out = dir.File("painted.car");
    // The PNG is given as a bare path and the TGA with its type and alpha spelled out, so
    // conversion is checked for both ways of naming a paint.
    const RunResult made = RunPack("car " + out + " --name Painted model:0:" + model + " " + pngPaint + " tga:0:" + tgaPaint);
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("paint.png: converted"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("gimp.tga: converted"), std::string::npos) << made.output;
    const RunResult verified = RunPack("verify " + out);
    EXPECT_EQ(verified.status, 0) << verified.output;

    // The name ends in .tga but the content is text, so the refusal has to come from reading the
    // bytes and not from the extension.
    const std::string text = dir.Write("notes.tga", std::string("not a picture"));
    const RunResult refused = RunPack("car " + dir.File("bad.car") + " --name Bad model:0:" + model + " " + text);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("notes.tga: neither"), std::string::npos) << refused.output;
    EXPECT_TRUE(ReadFileBytes(dir.File("bad.car")).empty());
}

TEST(TarvoPack, ResourceArchivesAndSkyArchives)
{
    TempDir dir;
    dir.Write("a.tga", Unsigned(Paint()));
    dir.Write("sky.ms3d", Unsigned(CarModel(0)));
    const std::string works = dir.File("test.works");
    // One picture is named in three ways: a bare path, a numeric type with alpha, and a named type
    // with a named alpha. The comparison below pins them to type 1 alpha 0, type 2 alpha 0 and
    // type 1 alpha 2.
    ASSERT_EQ(RunPack("res " + works + " " + dir.File("a.tga") + " 2:0:" + dir.File("a.tga") + " tga:brightness:" + dir.File("a.tga")).status, 0);
    EXPECT_EQ(ReadFileBytes(works),
              Unsigned(WriteResourceArchive({Lump(Paint(), 1), Lump(Paint(), 2), Lump(Paint(), 1, 2)})));
    const RunResult textures = RunPack("verify " + works);
    EXPECT_EQ(textures.status, 0) << textures.output;
    // The second lump holds a perfectly good TGA, yet its type is 2, so it is reported as not an
    // image and the archive is still accepted.
    EXPECT_NE(textures.output.find("type 2, not an image"), std::string::npos) << textures.output;

    const std::string sky = dir.File("b1.qui");
    ASSERT_EQ(RunPack("res " + sky + " model:0:" + dir.File("sky.ms3d") + " " + dir.File("a.tga")).status, 0);
    const RunResult skyOk = RunPack("verify " + sky);
    EXPECT_EQ(skyOk.status, 0) << skyOk.output;
    EXPECT_NE(skyOk.output.find("lump 0: model"), std::string::npos) << skyOk.output;

    // A sky archive whose lump 0 is a picture is refused.
    const std::string wrong = dir.Write("b1.qui", Unsigned(WriteResourceArchive({Lump(Paint(), 1)})));
    // The file name makes the difference here: test.works above also begins with a picture and is
    // accepted, while b1.qui must begin with a model.
    const RunResult skyBad = RunPack("verify " + wrong);
    EXPECT_EQ(skyBad.status, 1) << skyBad.output;
    EXPECT_NE(skyBad.output.find("not a MilkShape 3D model"), std::string::npos) << skyBad.output;
}

// What verify says of a resource archive is what Tarvo's readers say: the
// archive reader's, the model reader's and the TGA decoder's own reasons.
TEST(TarvoPack, VerifySaysTheResourceReadersOwnReasons)
{
    const std::vector<uint8_t> model = CarModel(0);
    std::vector<uint8_t> badPaint = Paint();
    badPaint[16] = 16;  // 16-bit pixels
    // The extra byte is added after the archive is complete, so the lump itself is unharmed and
    // only the size check can fail.
    std::vector<uint8_t> appended = WriteResourceArchive({Lump(Paint(), 1)});
    appended.push_back(0);
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // The expected texts run from the word "refused" through the quoted message of the reader
    // concerned, so rewording either part breaks the test. For the size check only the start is
    // compared, since the number after 0x depends on the file.
    const Case cases[] = {
        {"a sky model cut short", "b1.qui",
         WriteResourceArchive({Lump(std::vector<uint8_t>(model.begin(), model.begin() + 60), 0), Lump(Paint(), 1)}),
         "refused: lump 0: the model is damaged: \"MS3D model ends early\""},
        {"a texture the TGA decoder refuses", "t.works", WriteResourceArchive({Lump(badPaint, 1)}),
         "refused: lump 0: TGA texture cannot be decoded: \"Invalid texture information\""},
        {"one byte appended", "t.works", appended,
         "refused: size check 0x"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, Unsigned(c.bytes));
        const RunResult r = RunPack("verify " + path);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST(TarvoPack, BadUsageExitsWithTwoAndOneLine)
{
    TempDir dir;
    // Both inputs exist and are well formed, so the cases that use them can fail only through the
    // way the command is written.
    dir.Write("a.tga", Unsigned(Paint()));
    dir.Write("m.ms3d", Unsigned(CarModel(12)));
    const std::string a = dir.File("a.tga");
    const std::string m = dir.File("m.ms3d");
    const std::string out = dir.File("x.car");
    const std::string cases[] = {
        "",
        "frobnicate",
        "res",
        "car " + out + " " + m + " " + a,                               // no --name
        "car " + out + " --name X tga:0:" + a + " " + a,               // model not first
        "car " + out + " --name X " + m,                                // no paint
        "car " + out + " --name X --max-steer 256 " + m + " " + a,
        "car " + out + " --name X --flags 1 " + m + " " + a,
        "res " + dir.File("x.works") + " tga:9x:" + a,
        "res " + dir.File("x.works") + " picture.bmp",
        "list",
    };
    for (const std::string& args : cases) {
        const RunResult r = RunPack(args);
        EXPECT_EQ(r.status, 2) << "'" << args << "'\n" << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "'" << args << "'\n" << r.output;
    }
    const RunResult help = RunPack("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("verify"), std::string::npos);

    // A file that cannot be read is a refusal, not a usage error; nothing is written.
    EXPECT_EQ(RunPack("res " + dir.File("y.works") + " tga:0:" + dir.File("missing.tga")).status, 1);
    EXPECT_TRUE(ReadFileBytes(dir.File("y.works")).empty());
}

TEST(TarvoPack, VerifyDecodesJpegPaints)
{
    // An even grey, 16 pixels wide and 8 high. The unequal sides let the "16 x 8" in the report
    // catch a swap of width and height.
    std::vector<unsigned char> rgb(16 * 8 * 3, 200);
    std::vector<unsigned char> jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 16, 8, 16 * 3, 90, &jpeg, &error)) << error;
    const std::vector<uint8_t> good(jpeg.begin(), jpeg.end());
    // The cut JPEG is packed by WriteCarFile like the whole one, so the archive is consistent and
    // the refusal has to come from decoding lump 1.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 20);
    TempDir dir;
    const std::string ok = dir.Write("ok.car", Unsigned(WriteCarFile(Params(), {Lump(CarModel(12), 0), Lump(good, 3)})));
    const RunResult accepted = RunPack("verify " + ok);
    EXPECT_EQ(accepted.status, 0) << accepted.output;
    EXPECT_NE(accepted.output.find("JPEG paint, 16 x 8"), std::string::npos) << accepted.output;
    const std::string bad = dir.Write("bad.car", Unsigned(WriteCarFile(Params(), {Lump(CarModel(12), 0), Lump(cut, 3)})));
    const RunResult refused = RunPack("verify " + bad);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("lump 1: JPEG paint cannot be decoded"), std::string::npos) << refused.output;
}

namespace {

// A cube of the given half size, centred at height centreY, its faces all in
// one group on material 0, with normals pointing out; and jointCount joints.
std::vector<uint8_t> Cube(float half, float centreY, int jointCount)
{
    Ms3dModelOut m;
    m.materials.resize(1);
    Ms3dGroupOut g;
    g.materialIndex = 0;
    // The corners run round the face in order, which lets the two triangles below be cut from it
    // as a fan.
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int axis = 0; axis < 3; axis++) {
        for (const float side : {-1.0f, 1.0f}) {
            // The two axes that span the face follow the face's own axis in turn: for axis 1 (y),
            // u is 2 (z) and v is 0 (x).
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            // Each face has four vertices of its own, so base runs 0, 4, 8 up to 20, and the cube
            // has 24 vertices in all.
            const uint16_t base = static_cast<uint16_t>(m.vertices.size());
            for (const auto& c : corners) {
                Ms3dVertexOut vertex;
                vertex.position[axis] = side * half;
                vertex.position[u] = c[0] * half;
                vertex.position[v] = c[1] * half;
                // Added after all three coordinates are set, because y may come from the face's
                // axis, from u or from v. Half size 1 at centre 1 gives a cube from y = 0 to y =
                // 2.
                vertex.position[1] += centreY;
                vertex.boneId = 0;
                m.vertices.push_back(vertex);
            }
            // Gives the triangles (0, 1, 2) and (0, 2, 3), counted from base. The corner order is
            // the same on both sides of an axis, so it is the normals below, not the winding, that
            // point outward on every face.
            for (const int fan : {1, 2}) {
                Ms3dTriangleOut t;
                t.vertexIndices[0] = base;
                t.vertexIndices[1] = static_cast<uint16_t>(base + fan);
                t.vertexIndices[2] = static_cast<uint16_t>(base + fan + 1);
                for (auto& n : t.vertexNormals) {
                    n[0] = n[1] = n[2] = 0.0f;
                    n[axis] = side;
                }
                // The index is taken before the triangle is added, so the current size is the
                // number it will get.
                g.triangleIndices.push_back(static_cast<uint16_t>(m.triangles.size()));
                m.triangles.push_back(t);
            }
        }
    }
    m.groups = {g};
    for (int j = 0; j < jointCount; j++) {
        Ms3dJointOut joint;
        joint.name = "j" + std::to_string(j);
        m.joints.push_back(joint);
    }
    return WriteMs3d(m);
}

// With every pixel alike, any spot on the texture gives the same colour, so the previews do not
// depend on texture coordinates, which Cube leaves unset.
std::vector<uint8_t> SolidTga(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    return WriteTga(pixels.data(), 4, 4, 24, false);
}

// The pixel at (x, y), top row first, of a PNG.
std::array<int, 3> PixelOf(const std::string& png, int x, int y)
{
    DecodedPicture picture;
    std::string error;
    if (!DecodePictureFile(png.c_str(), nullptr, &picture, &error)) {
        ADD_FAILURE() << png << ": " << error;
        // No channel of a real pixel is negative, so a picture that fails to decode cannot match
        // an expected colour by chance.
        return {-1, -1, -1};
    }
    // Rows are a stride apart, which need not equal the width times the pixel size.
    const unsigned char* p = picture.pixels.data() + y * picture.stride + x * (picture.bitsPerPixel / 8);
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(TarvoPack, PreviewsACarFromOutsideAndASkyFromWithin)
{
    TempDir dir;
    // A red box standing on the ground: seen from outside, lit.
    const std::string car = dir.Write("box.car", Unsigned(WriteCarFile(Params(), {Lump(Cube(1.0f, 1.0f, 12), 0), Lump(SolidTga(255, 0, 0), 1)})));
    const std::string carPng = dir.File("car.png");
    const RunResult carRun = RunPack("preview " + car + " " + carPng + " --size 96x64");
    ASSERT_EQ(carRun.status, 0) << carRun.output;
    // The middle of the 96 x 64 picture. The shade of red depends on the lighting, so the bounds
    // only ask for clearly red and hardly any green.
    const std::array<int, 3> centre = PixelOf(carPng, 48, 32);
    EXPECT_GT(centre[0], 100);
    EXPECT_LT(centre[1], 40);
    const std::array<int, 3> corner = PixelOf(carPng, 0, 0);
    EXPECT_GT(corner[2], 150) << "background around the model";

    // A green box around the origin: the eye is inside it, so it is seen
    // from within and unlit, filling the whole picture.
    const std::string sky = dir.Write("b1.qui", Unsigned(WriteResourceArchive({Lump(Cube(10.0f, 0.0f, 0), 0), Lump(SolidTga(0, 200, 0), 1)})));
    const std::string skyPng = dir.File("sky.png");
    const RunResult skyRun = RunPack("preview " + sky + " " + skyPng);
    ASSERT_EQ(skyRun.status, 0) << skyRun.output;
    // No size was given, so these points also rest on the default of 640 x 480: first pixel,
    // centre and last pixel. The colour must be exactly the texture's, as lighting would change
    // it.
    for (const auto& at : {std::array<int, 2>{0, 0}, std::array<int, 2>{320, 240}, std::array<int, 2>{639, 479}}) {
        EXPECT_EQ(PixelOf(skyPng, at[0], at[1]), (std::array<int, 3>{0, 200, 0})) << at[0] << "," << at[1];
    }

    // A file Tarvo refuses gives no picture.
    std::vector<unsigned char> cut = ReadFileBytes(car);
    cut.resize(cut.size() - 1);
    const RunResult refused = RunPack("preview " + dir.Write("cut.car", cut) + " " + dir.File("cut.png"));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("size check"), std::string::npos) << "the check's reason\n" << refused.output;
    EXPECT_TRUE(ReadFileBytes(dir.File("cut.png")).empty());
    // The car is one that previewed well above, so the status of 2 is for the size alone.
    EXPECT_EQ(RunPack("preview " + car + " " + carPng + " --size 10x10").status, 2);
}

// The man page comes from the same table as the help: every command that
// "tarvo-pack --help" lists has its section, every option and argument of
// "tarvo-pack COMMAND --help" is documented there, and the staged page is
// today's.
TEST(TarvoPack, ManPageDocumentsEveryCommandAndOptionOfTheHelp)
{
    const RunResult man = RunPack("--print-man");
    ASSERT_EQ(man.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // page begin with the title line and the build's date.
    EXPECT_EQ(man.output.rfind(std::string(".TH TARVO\\-PACK 1 \"") + TARVO_DATE + "\"", 0), 0u);
    EXPECT_NE(man.output.find(".SH \"SEE ALSO\"\n.BR tarvo (1)"), std::string::npos);
    EXPECT_NE(man.output.find(".SH EXAMPLES\n.TP\n.B tarvo\\-pack import "), std::string::npos);
    EXPECT_EQ(RunPack("-h").output, RunPack("--help").output);

    const std::string help = RunPack("--help").output;
    const size_t listed = help.find("Subcommands:\n");
    ASSERT_NE(listed, std::string::npos) << help;
    // The page writes each hyphen as \-, so --name has to be looked up as \-\-name.
    const auto roff = [](const std::string& text) {
        std::string out;
        for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    int commands = 0, entries = 0;
    // The 13 skips the heading itself: twelve characters and the line break. From there to the end
    // of the help, the first word of every line that is not blank is taken for a command, so text
    // added after the list would be looked up as one.
    std::istringstream lines(help.substr(listed + 13));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command)) continue;
        ++commands;
        EXPECT_NE(man.output.find(".SS \"" + command + "\"\n"), std::string::npos) << command;
        // "  --name TEXT ...", "  OUT TEXT REQUIRED": the first word of each entry
        std::istringstream entriesOf(RunPack(command + " --help").output);
        bool inList = false;
        for (std::string entry; std::getline(entriesOf, entry);) {
            if (entry == "Positionals:" || entry == "Options:") inList = true;
            // An entry is indented by exactly two spaces. A third space marks a continued
            // description, and lines before the first heading belong to the usage text; both are
            // passed over.
            if (entry.size() < 3 || entry.compare(0, 2, "  ") != 0 || entry[2] == ' ' || !inList) continue;
            std::string name;
            std::istringstream(entry) >> name;
            if (name.rfind("-h,", 0) == 0) continue;
            // Options are set in bold and arguments in italics, so --name is expected as
            // \fB\-\-name\fR and OUT as \fIOUT\fR.
            const std::string wanted = (name[0] == '-' ? "\\fB" : "\\fI") + roff(name) + "\\fR";
            EXPECT_NE(man.output.find(".TP\n" + wanted), std::string::npos) << command << " " << name;
            ++entries;
        }
    }
    // Without these minimums, a change in the help's layout could leave the loops with nothing to
    // look up, and the test would pass having compared nothing.
    EXPECT_GE(commands, 5);
    EXPECT_GE(entries, 15);

    // Unlike the program's own directory, for which RunPack has a fallback, this variable must be
    // set, or the test fails here.
    const char* share = std::getenv("TARVO_SHARE_DIR");
    ASSERT_NE(share, nullptr);
    const auto staged = ReadFileBytes(std::string(share) + "/../man/man1/tarvo-pack.1");
    // The whole page is compared, the date in its title included, so a page staged by an earlier
    // build with another date fails. RunPack also merges standard error into the output, so a
    // stray warning would fail it too.
    EXPECT_EQ(std::string(staged.begin(), staged.end()), man.output);
}
