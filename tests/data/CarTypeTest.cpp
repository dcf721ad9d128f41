// Loading car types from ".car" files written by the project's own writers:
// a good type with its paints, model and parameters, and every refusal
// leaving the entry unloaded with nothing kept.
#include "data/CarData.h"
#include "platform/BoundedDecode.h"
#include "platform/PictureCodec.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

class CarType : public GlTest {
protected:
    TempDir dir;

    // Loads name from the temporary folder as the catalogue would.
    bool Load(CARINFO* entry, const std::string& name, float carScale = 1.0f)
    {
        std::snprintf(entry->fileName, sizeof(entry->fileName), "%s", name.c_str());
        std::snprintf(entry->folder, sizeof(entry->folder), "%s/", dir.path().c_str());
        return entry->LoadData(entry->folder, carScale);
    }
};

// Twelve joints in the order the cars use them, the body last; one triangle
// on the body from x = -1 to 1.
Ms3dModelOut CarModel(int joints = kCarJointCount)
{
    Ms3dModelOut m;
    for (int j = 0; j < joints; j++) {
        Ms3dJointOut joint;
        joint.name = "joint" + std::to_string(j);
        m.joints.push_back(joint);
    }
    const float corners[3][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 2}};
    for (const auto& c : corners) {
        Ms3dVertexOut v;
        std::memcpy(v.position, c, sizeof(v.position));
        v.boneId = static_cast<int8_t>(joints - 1);
        m.vertices.push_back(v);
    }
    Ms3dTriangleOut t;
    t.vertexIndices[0] = 0, t.vertexIndices[1] = 1, t.vertexIndices[2] = 2;
    m.triangles.push_back(t);
    Ms3dGroupOut g;
    g.name = "body";
    g.triangleIndices = {0};
    m.groups.push_back(g);
    return m;
}

LumpOut Paint(uint32_t alphaMode = 0)
{
    const uint8_t pixels[4 * 3] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90};
    return LumpOut{WriteTga(pixels, 2, 2, 24, false), 1, alphaMode};
}

LumpOut JpegPaint()
{
    std::vector<unsigned char> rgb(8 * 4 * 3, 128);
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(EncodeJpeg(rgb.data(), 8, 4, 8 * 3, 90, &bytes, &error)) << error;
    return LumpOut{bytes, 3, 2};
}

LumpOut ModelLump(const Ms3dModelOut& m) { return LumpOut{WriteMs3d(m), 0, 0}; }

TEST_F(CarType, GoodFileLoadsPaintsModelAndParameters)
{
    CarFileParams params;
    params.name = "Roadster";
    params.flags = 8;
    params.scale = 200;
    params.maxThrottle = 120;
    params.steerSpeed = 200;
    params.maxSteer = 201;
    params.mass = 900;
    LumpOut unknown = Paint();
    unknown.type = 2;
    dir.Write("good.car", WriteCarFile(params, {ModelLump(CarModel()), Paint(), unknown, Paint(1), JpegPaint()}));

    CARINFO entry;
    ASSERT_TRUE(Load(&entry, "good.car", 0.5f));
    ASSERT_TRUE(entry.loaded);
    const CARDATA* const type = entry.data.get();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->flags, 8u);
    EXPECT_EQ(type->maxThrottle, 120);
    EXPECT_EQ(type->mass, 900);
    EXPECT_EQ(type->steerSpeed, 200);  // bytes widen without sign
    EXPECT_EQ(type->maxSteer, 201);

    ASSERT_EQ(type->numTextures, 4);
    EXPECT_NE(type->textures[0].texID, 0u);
    EXPECT_EQ(glIsTexture(type->textures[0].texID), GL_TRUE);
    EXPECT_EQ(type->textures[1].texID, 0u);  // a lump of another kind is an empty paint
    EXPECT_NE(type->textures[2].texID, 0u);
    EXPECT_NE(type->textures[2].texID, type->textures[0].texID);
    EXPECT_NE(type->textures[3].texID, 0u);  // the JPEG paint, at its own size
    EXPECT_EQ(type->textures[3].width, 8u);

    // Each paint is built with its own lump's alpha mode: the colour key makes
    // the first pixel's colour clear in paint 3 only.
    const auto firstAlpha = [](uint32_t texture) {
        unsigned char texels[2 * 2 * 4] = {};
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        return texels[3];
    };
    EXPECT_EQ(firstAlpha(type->textures[0].texID), 255);
    EXPECT_EQ(firstAlpha(type->textures[2].texID), 0);

    // scale 200 at car size 50: the model keeps its file size.
    ASSERT_NE(type->model, nullptr);
    EXPECT_EQ(type->model->numJoints, kCarJointCount);
    EXPECT_EQ(type->model->groupBone[0], kCarJointCount - 1);
    EXPECT_FLOAT_EQ(type->model->boxMin[0], -1.0f);
    EXPECT_FLOAT_EQ(type->model->boxMax[0], 1.0f);
    EXPECT_FLOAT_EQ(type->model->boxMax[2], 2.0f);

    // Loaded once: a second call reads nothing, even with the file gone.
    std::remove(dir.File("good.car").c_str());
    EXPECT_TRUE(Load(&entry, "good.car"));
    EXPECT_EQ(entry.data.get(), type);
}

TEST_F(CarType, RefusedFilesLeaveTheEntryUnloaded)
{
    Ms3dModelOut shortSkeleton = CarModel(kCarJointCount - 1);
    Ms3dModelOut parentAfter = CarModel();
    parentAfter.joints[3].parentName = "joint7";
    Ms3dModelOut ownParent = CarModel();
    ownParent.joints[4].parentName = "joint4";
    Ms3dModelOut loop = CarModel();
    loop.joints[2].parentName = "joint3";
    loop.joints[3].parentName = "joint2";
    LumpOut badTga = Paint();
    badTga.bytes[2] = 5;  // an image type the decoder does not read
    LumpOut badJpeg = JpegPaint();
    badJpeg.bytes.resize(badJpeg.bytes.size() / 3);
    LumpOut notAModel{std::vector<uint8_t>(200, 'x'), 0, 0};
    CarFileParams params;

    struct Case {
        const char* what;
        std::vector<LumpOut> lumps;
        const char* reason;  // the start of the refusal after the path
    };
    const Case cases[] = {
        {"model only, no paint", {ModelLump(CarModel())}, "a car data file needs the model in lump 0"},
        {"not a model", {notAModel, Paint()}, "lump 0: not a MilkShape 3D model"},
        {"eleven joints", {ModelLump(shortSkeleton), Paint()}, "lump 0: the model has 11 joints"},
        {"parent listed after its child", {ModelLump(parentAfter), Paint()}, "lump 0: Car model has a joint"},
        {"its own parent", {ModelLump(ownParent), Paint()}, "lump 0: Car model has a joint"},
        {"a loop of parents", {ModelLump(loop), Paint()}, "lump 0: Car model has a joint"},
        {"truncated JPEG paint", {ModelLump(CarModel()), badJpeg}, "lump 1: JPEG paint cannot be decoded: "},
        {"paint of an unknown image type", {ModelLump(CarModel()), Paint(), badTga},
         "lump 2: TGA paint cannot be decoded: "},
    };
    for (const Case& test : cases) {
        AlertRecorder alerts;  // the TGA decoder's alert stays off the screen
        const std::string path = dir.Write("bad.car", WriteCarFile(params, test.lumps));
        CARINFO entry;
        EXPECT_FALSE(Load(&entry, "bad.car")) << test.what;
        EXPECT_FALSE(entry.loaded) << test.what;
        EXPECT_EQ(entry.data, nullptr) << test.what;
        EXPECT_EQ(entry.refusal.rfind(path + ": " + test.reason, 0), 0u) << test.what << ": " << entry.refusal;
    }
}

// The file is read once and each paint decoded once: the check's decodes are
// what is uploaded, and the pictures are the same as decoding afresh.
TEST_F(CarType, EachFileIsOpenedOnceAndEachPaintDecodedOnce)
{
    dir.Write("three.car",
              WriteCarFile(CarFileParams{}, {ModelLump(CarModel()), JpegPaint(), Paint(1), JpegPaint()}));
    OpenCounter opens(dir.path());
    const unsigned long decodesBefore = BoundedDecodesStarted();
    CARINFO entry;
    ASSERT_TRUE(Load(&entry, "three.car"));
    EXPECT_EQ(opens.Opens("three.car"), 1);
    EXPECT_EQ(BoundedDecodesStarted() - decodesBefore, 2u);  // the two JPEG paints

    // The uploaded JPEG paint holds what the picture decodes to, bottom row first.
    const LumpOut jpeg = JpegPaint();
    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePicture(jpeg.bytes.data(), jpeg.bytes.size(), nullptr, &picture, &error)) << error;
    std::vector<unsigned char> texels(static_cast<size_t>(picture.width) * picture.height * 3);
    glBindTexture(GL_TEXTURE_2D, entry.data->textures[2].texID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    const size_t row = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        EXPECT_EQ(0, std::memcmp(&texels[y * row], &picture.pixels[(picture.height - 1 - y) * picture.stride], row))
            << "row " << y;
    // the TGA paint between them kept its own lump's colour key
    unsigned char keyed[2 * 2 * 4] = {};
    glBindTexture(GL_TEXTURE_2D, entry.data->textures[1].texID);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, keyed);
    EXPECT_EQ(keyed[3], 0);
}

// The reason a model cannot be a car's, as tarvo-pack verify reports it.
TEST(CarModel, ProblemNamesTheRuleBroken)
{
    Ms3dModelOut unknownParent = CarModel();
    unknownParent.joints[1].parentName = "nobody";  // a root, which is fine
    Ms3dModelOut parentBefore = CarModel();
    parentBefore.joints[9].parentName = "joint5";
    Ms3dModelOut parentAfter = CarModel();
    parentAfter.joints[5].parentName = "joint9";
    Ms3dModelOut extraJoints = CarModel(kCarJointCount + 3);
    struct Case {
        const char* what;
        Ms3dModelOut model;
        const char* problem;  // null: a car's model
    };
    const Case cases[] = {
        {"twelve joints", CarModel(), nullptr},
        {"more joints", extraJoints, nullptr},
        {"unknown parent", unknownParent, nullptr},
        {"parent before its child", parentBefore, nullptr},
        {"eleven joints", CarModel(kCarJointCount - 1), "Car model needs at least 12 joints!"},
        {"parent after its child", parentAfter, "Car model has a joint whose parent is not listed before it!"},
    };
    for (const Case& test : cases) {
        const std::vector<uint8_t> bytes = WriteMs3d(test.model);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        MS3D m;
        ASSERT_TRUE(m.LoadFromFStream(&in)) << test.what;
        const char* const problem = CarModelProblem(m);
        EXPECT_EQ(problem == nullptr ? std::string("none") : std::string(problem),
                  test.problem == nullptr ? std::string("none") : std::string(test.problem))
            << test.what;
    }
}

TEST_F(CarType, PathsAreFolderAndNameJoinedAsTheyStand)
{
    dir.Write("good.car", WriteCarFile(CarFileParams{}, {ModelLump(CarModel()), Paint()}));
    struct Case {
        const char* what;
        std::string folder;
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"folder ending in /", dir.path() + "/", "good.car", true},
        {"folder without /", dir.path(), "good.car", false},
        {"missing file", dir.path() + "/", "none.car", false},
        {"path longer than a path can be", dir.path() + "/" + std::string(16300, 'a') + "/", "good.car", false},
    };
    for (const Case& test : cases) {
        CARINFO entry;
        std::snprintf(entry.fileName, sizeof(entry.fileName), "%s", test.name.c_str());
        std::snprintf(entry.folder, sizeof(entry.folder), "%s", test.folder.c_str());
        EXPECT_EQ(entry.LoadData(entry.folder, 1.0f), test.loads) << test.what;
        EXPECT_EQ(entry.loaded, test.loads) << test.what;
    }
}

}  // namespace
