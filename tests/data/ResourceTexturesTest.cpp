// Resource archives into textures and the sky model, built with the project's
// writers and uploaded on a real OpenGL context.
#include "support/GlTest.h"
#include "support/TestSupport.h"

#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/DecodedTexture.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "platform/DecodeFailures.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// A 2 x 1 TGA lump whose first pixel's red channel is the lump's number.
LumpOut TgaLump(int number, uint32_t alphaMode)
{
    // Two pixels, red first. The number must fit a byte to come back unchanged from FirstPixel.
    // The writer's last flag follows the number's parity, so a run of lumps covers both of its
    // settings.
    const Bytes pixels = {static_cast<uint8_t>(number), 1, 2, 200, 100, 50};
    return LumpOut{WriteTga(pixels.data(), 2, 1, 24, number % 2 == 1), 1, alphaMode};
}

// An 8 x 8 white picture; 24 is the row length in bytes, 8 pixels of 3. JPEG is lossy, so callers
// compare its colour with a margin, not exactly.
LumpOut JpegLump()
{
    const Bytes rgb(8 * 8 * 3, 255);
    Bytes jpeg;
    std::string error;
    EXPECT_TRUE(EncodeJpeg(rgb.data(), 8, 8, 24, 90, &jpeg, &error)) << error;
    return LumpOut{jpeg, 3, 0};
}

// Reads the picture back from OpenGL, since the texture's own pixels are gone after the upload.
// glGetTexImage writes the whole level, so the size is asked first to make the buffer large
// enough. The texture must have been uploaded: without a pixel there are no four bytes to return.
// It stays bound afterwards.
Bytes FirstPixel(const Texture& t)
{
    GLint w = 0;
    GLint h = 0;
    glBindTexture(GL_TEXTURE_2D, t.texID);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    Bytes all(static_cast<size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return Bytes(all.begin(), all.begin() + 4);
}

// A model of one triangle in one group, just enough to be read and counted: the sky test expects 3
// vertices and 1 group.
Bytes SkyModel()
{
    Ms3dModelOut m;
    m.vertices.resize(3);
    m.vertices[1].position[0] = 1.0f;
    m.vertices[2].position[2] = 1.0f;
    Ms3dTriangleOut tri;
    tri.vertexIndices[1] = 1;
    tri.vertexIndices[2] = 2;
    m.triangles.push_back(tri);
    Ms3dGroupOut g;
    g.name = "sky";
    g.triangleIndices = {0};
    g.materialIndex = 0;
    m.groups.push_back(g);
    return WriteMs3d(m);
}
}  // namespace

class ResourceTextures : public GlTest {};

TEST_F(ResourceTextures, EveryLumpIsTheTextureOfItsNumber)
{
    std::vector<LumpOut> lumps;
    for (int i = 0; i < 10; ++i) lumps.push_back(TgaLump(i, 0));
    lumps[1] = TgaLump(1, 1);             // colour key: its first pixel is transparent
    lumps[3] = JpegLump();
    lumps[5] = LumpOut{{1, 2, 3}, 2, 0};  // not an image
    TempDir dir;
    const std::string path = dir.Write("quillmoor.works", WriteResourceArchive(lumps));

    Texture* textures = nullptr;
    int count = 0;
    ASSERT_TRUE(LoadTexturesFromDataFile(path.c_str(), &textures, &count));
    ASSERT_EQ(count, 10);
    // Lump 8 comes after both the JPEG and the lump that is no image, so its red value of 8 shows
    // that neither shifted the numbering. Without a colour key its alpha is 255.
    EXPECT_EQ(FirstPixel(textures[8]), (Bytes{8, 1, 2, 255}));
    EXPECT_EQ(FirstPixel(textures[1]), (Bytes{1, 1, 2, 0}));
    EXPECT_EQ(textures[3].width, 8u);
    EXPECT_GT(FirstPixel(textures[3])[0], 240);
    // A lump that is not an image does not fail the load; it leaves an empty texture in its slot,
    // and the count stays 10.
    EXPECT_EQ(textures[5].texID, 0u);
    for (int i = 0; i < count; ++i) {
        // Once loaded, no texture keeps its pixels in memory, and each slot but 5 has an OpenGL
        // name.
        EXPECT_EQ(textures[i].imageData, nullptr) << i;
        EXPECT_EQ(textures[i].texID != 0, i != 5) << i;
    }
    delete[] textures;
}

TEST_F(ResourceTextures, ADamagedLumpFailsTheLoadAndKeepsWhatWasBuilt)
{
    std::vector<LumpOut> lumps = {TgaLump(0, 0), TgaLump(1, 0), TgaLump(2, 0), JpegLump()};
    lumps[2].bytes[2] = 1;  // a colour-mapped image: not one the decoder reads
    TempDir dir;
    const std::string path = dir.Write("r.pak", WriteResourceArchive(lumps));
    AlertRecorder alerts;
    Texture* textures = nullptr;
    int count = 0;
    // The count runs on through the whole process, so the tests compare it with its value just
    // before the load, not with a fixed number.
    const unsigned tgaFailedBefore = DecodeFailureCount();
    EXPECT_FALSE(LoadTexturesFromDataFile(path.c_str(), &textures, &count));
    EXPECT_EQ(DecodeFailureCount(), tgaFailedBefore + 1) << "a TGA lump counts as a picture lump does";
    ASSERT_NE(textures, nullptr);
    // The count covers all four lumps though the load failed, so a caller can go through the array
    // and finds empty entries from the damaged lump on.
    ASSERT_EQ(count, 4);
    EXPECT_NE(textures[0].texID, 0u);
    EXPECT_NE(textures[1].texID, 0u);
    EXPECT_EQ(textures[2].imageData, nullptr);
    // The JPEG after the damaged lump is a good one, yet it has no texture: nothing beyond the
    // failure is uploaded.
    EXPECT_EQ(textures[3].texID, 0u);
    EXPECT_EQ(alerts.alerts.size(), 1u);
    delete[] textures;  // the caller's clean-up

    // a picture that does not decode is said once, with the archive and the
    // lump, and counted for the run's end
    lumps = {JpegLump()};
    // Ten bytes are too few for any picture, so the decoder has to fail on this lump.
    lumps[0].bytes.resize(10);
    const unsigned failedBefore = DecodeFailureCount();
    const std::string damaged = dir.Write("j.pak", WriteResourceArchive(lumps));
    testing::internal::CaptureStderr();
    // The same file is loaded twice. Both loads must fail, but only the first may print and count.
    // Each failed load hands out an array, which has to be deleted before the next one overwrites
    // the pointer.
    EXPECT_FALSE(LoadTexturesFromDataFile(damaged.c_str(), &textures, &count));
    delete[] textures;
    textures = nullptr;
    EXPECT_FALSE(LoadTexturesFromDataFile(damaged.c_str(), &textures, &count));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DecodeFailureCount(), failedBefore + 1);
    EXPECT_EQ(said.rfind("tarvo: " + damaged + ", lump 0: ", 0), 0u) << said;
    // The first newline being the last character means that exactly one line was printed.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    delete[] textures;
    textures = nullptr;
    // With no file to open there is no array either. The pointer was cleared above, so a leftover
    // from the earlier load cannot hide a wrong result.
    EXPECT_FALSE(LoadTexturesFromDataFile(dir.File("absent").c_str(), &textures, &count));
    EXPECT_EQ(textures, nullptr);
}

TEST_F(ResourceTextures, SkyArchiveHoldsTheModelAndItsTextures)
{
    const std::vector<LumpOut> lumps = {LumpOut{SkyModel(), 0, 0}, TgaLump(1, 0), JpegLump()};
    TempDir dir;
    const std::string path = dir.Write("b1.qui", WriteResourceArchive(lumps));
    MS3D model;
    Texture* textures = nullptr;
    int count = 0;
    ASSERT_TRUE(LoadModel(path.c_str(), &model, &textures, &count));
    EXPECT_EQ(model.numVertices, 3);
    EXPECT_EQ(model.numGroups, 1);
    // Three lumps give two textures, because lump 0 is the model and is not counted.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(FirstPixel(textures[0])[0], 1);  // lump 1 is texture 0
    EXPECT_EQ(textures[1].width, 8u);
    delete[] textures;

    EXPECT_FALSE(LoadModel(path.c_str(), nullptr, &textures, &count));
    // The archive itself is sound, but its first lump is a TGA where the model belongs. The empty
    // archive below has no first lump at all.
    const std::vector<LumpOut> notAModel = {TgaLump(0, 0), TgaLump(1, 0)};
    MS3D other;
    AlertRecorder alerts;
    EXPECT_FALSE(LoadModel(dir.Write("bad.qui", WriteResourceArchive(notAModel)).c_str(), &other, &textures, &count));
    EXPECT_FALSE(LoadModel(dir.Write("empty.qui", WriteResourceArchive({})).c_str(), &other, &textures, &count));
}

// One at a time, the largest picture lump is decoded with the model and the
// others at their upload: the textures come out as a decode of all at once
// gives them, and a damaged smaller picture fails the upload instead of the
// decode, said and counted once.
TEST_F(ResourceTextures, PicturesDecodedOneAtATimeMatchThoseDecodedAtOnce)
{
    // Makes a square JPEG in which only red varies. Giving each picture its own red makes a mix-up
    // between textures show in the first pixel.
    const auto jpeg = [](int side, uint8_t red) {
        Bytes rgb(static_cast<size_t>(side * side * 3), 40);
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = red;
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(EncodeJpeg(rgb.data(), side, side, side * 3, 90, &bytes, &error)) << error;
        return LumpOut{bytes, 3, 0};
    };
    const LumpOut model{SkyModel(), 0, 0};
    TempDir dir;
    // Lump n is texture n - 1 after the model, so the 64-pixel picture, the largest, is texture 1,
    // the TGA is texture 2, and the 16- and 8-pixel pictures are textures 0 and 3.
    const std::string path =
        dir.Write("b1.qui", WriteResourceArchive({model, jpeg(16, 60), jpeg(64, 120), TgaLump(3, 0), jpeg(8, 250)}));

    DecodedTextureSet atOnce, inTurn;
    MS3D m1, m2;
    ASSERT_TRUE(DecodeModel(path.c_str(), &m1, &atOnce));
    ASSERT_TRUE(DecodeModel(path.c_str(), &m2, &inTurn, SizeWanted{}, true));
    ASSERT_EQ(inTurn.count, 4);
    EXPECT_NE(inTurn.textures[1].pixels.imageData, nullptr) << "the largest picture was not decoded with the model";
    // The two smaller JPEGs are still held as encoded bytes at this point and are decoded during
    // the upload.
    EXPECT_FALSE(inTurn.textures[0].encoded.empty());
    EXPECT_FALSE(inTurn.textures[3].encoded.empty());
    EXPECT_NE(inTurn.textures[2].pixels.imageData, nullptr) << "a TGA lump was left undecoded";
    Texture* a = nullptr;
    Texture* b = nullptr;
    ASSERT_TRUE(UploadDecodedSet(&atOnce, false, &a));
    ASSERT_TRUE(UploadDecodedSet(&inTurn, false, &b));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i].width, a[i].width) << "texture " << i;
        // Exact equality is right here in spite of JPEG's losses: both sets decode the same bytes,
        // so only the time of decoding differs.
        EXPECT_EQ(FirstPixel(b[i]), FirstPixel(a[i])) << "texture " << i;
        EXPECT_TRUE(inTurn.textures[i].encoded.empty()) << "texture " << i << " kept its encoded bytes";
    }
    delete[] a;
    delete[] b;

    LumpOut damaged = jpeg(8, 250);
    damaged.bytes.resize(damaged.bytes.size() / 3);
    const std::string broken = dir.Write("broken.qui", WriteResourceArchive({model, jpeg(64, 120), damaged}));
    DecodedTextureSet set;
    MS3D m3;
    // Decoding succeeds although one picture is damaged, because only the 64-pixel one is decoded
    // here. The count is taken after this call, so the one failure expected below belongs to the
    // upload.
    ASSERT_TRUE(DecodeModel(broken.c_str(), &m3, &set, SizeWanted{}, true));
    const unsigned failures = DecodeFailureCount();
    Texture* c = nullptr;
    {
        AlertRecorder alerts;
        EXPECT_FALSE(UploadDecodedSet(&set, false, &c));
    }
    EXPECT_EQ(DecodeFailureCount(), failures + 1);
    // A failed upload still hands over the array with what was built before the failure, and the
    // caller deletes it as after a success.
    EXPECT_NE(c[0].texID, 0u) << "the picture decoded before the damaged one was not uploaded";
    delete[] c;
}
