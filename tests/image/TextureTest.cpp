// Texture upload on a real OpenGL context: the alpha modes, format handling,
// freeing of pixels and deletion of the name, read back with glGetTexImage.
#include "support/GlTest.h"

#include "image/Texture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Fill(Texture* t, uint32_t width, uint32_t height, GLenum type, const std::vector<unsigned char>& bytes)
{
    t->width = width;
    t->height = height;
    t->type = type;
    t->bpp = type == GL_RGBA ? 32 : 24;
    t->imageData = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(t->imageData, bytes.data(), bytes.size());
}

std::vector<unsigned char> ReadBack(const Texture& t, GLenum format)
{
    const size_t pixelSize = format == GL_RGBA ? 4 : 3;
    std::vector<unsigned char> out(t.width * t.height * pixelSize);
    glBindTexture(GL_TEXTURE_2D, t.texID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::vector<unsigned char> Alphas(const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> a;
    for (size_t i = 3; i < rgba.size(); i += 4) a.push_back(rgba[i]);
    return a;
}
}  // namespace

class TextureUpload : public GlTest {};

TEST_F(TextureUpload, AlphaModesOfRgbAndRgbaImages)
{
    // magenta first, then a pixel whose brightest channel is 200, then magenta again
    const std::vector<unsigned char> rgb = {255, 0, 255, 10, 200, 30, 255, 0, 255};
    const std::vector<unsigned char> rgba = {255, 0, 255, 7, 10, 200, 30, 99, 255, 0, 255, 250};
    struct Case {
        GLenum type;
        int mode;
        std::vector<unsigned char> alphas;
    };
    const Case cases[] = {
        {GL_RGB, 1, {0, 255, 0}},      // colour key: the first pixel's colour is transparent
        {GL_RGB, 2, {255, 200, 255}},  // brightness
        {GL_RGB, 0, {255, 255, 255}},
        {GL_RGB, 5, {255, 255, 255}},
        {GL_RGBA, 1, {7, 99, 250}},    // an image's own alpha always wins
        {GL_RGBA, 2, {7, 99, 250}},
    };
    for (const Case& c : cases) {
        Texture t;
        Fill(&t, 3, 1, c.type, c.type == GL_RGB ? rgb : rgba);
        ASSERT_TRUE(BuildTexture(&t, c.mode));
        EXPECT_EQ(t.imageData, nullptr);
        EXPECT_NE(t.texID, 0u);
        const std::vector<unsigned char> back = ReadBack(t, GL_RGBA);
        EXPECT_EQ(Alphas(back), c.alphas) << "type " << c.type << " mode " << c.mode;
        // every pixel keeps its colour (RGB pixels gain their alpha in their own block)
        const std::vector<unsigned char>& source = c.type == GL_RGB ? rgb : rgba;
        const size_t size = c.type == GL_RGB ? 3 : 4;
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(back[i * 4 + k], source[i * size + k]) << "pixel " << i << " type " << c.type << " mode " << c.mode;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUpload, ParametersAreRepeatAndLinear)
{
    Texture t;
    Fill(&t, 1, 1, GL_RGB, {1, 2, 3});
    ASSERT_TRUE(BuildTexture(&t, 0));
    GLint v[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v[2]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v[3]);
    EXPECT_EQ(v[0], GL_REPEAT);
    EXPECT_EQ(v[1], GL_REPEAT);
    EXPECT_EQ(v[2], GL_LINEAR);
    EXPECT_EQ(v[3], GL_LINEAR);
}

TEST_F(TextureUpload, NoTranUploadsOddRowsUnchanged)
{
    // 3 x 2 RGB: rows of 9 bytes, not a multiple of four
    std::vector<unsigned char> rgb(18);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 13 + 1);
    Texture t;
    Fill(&t, 3, 2, GL_RGB, rgb);
    ASSERT_TRUE(BuildTextureNoTran(&t));
    EXPECT_EQ(t.imageData, nullptr);
    EXPECT_EQ(ReadBack(t, GL_RGB), rgb);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // the caller's unpack setting is left as it was
}

TEST_F(TextureUpload, ColourAndSeparateAlphaRecords)
{
    Texture colour;
    Texture alpha;
    Fill(&colour, 2, 1, GL_RGB, {1, 2, 3, 4, 5, 6});
    Fill(&alpha, 2, 1, GL_RGB, {80, 0, 0, 160, 1, 1});
    ASSERT_TRUE(BuildTGATextureWithAlpha(&colour, &alpha));
    EXPECT_EQ(colour.imageData, nullptr);
    EXPECT_NE(alpha.imageData, nullptr);  // only the colour record's pixels are freed
    EXPECT_EQ(ReadBack(colour, GL_RGBA), (std::vector<unsigned char>{1, 2, 3, 80, 4, 5, 6, 160}));

    Texture small;
    Texture other;
    Fill(&small, 1, 1, GL_RGB, {9, 9, 9});
    Fill(&other, 2, 1, GL_RGB, {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(BuildTGATextureWithAlpha(&other, &small));  // would read past the alpha pixels
    EXPECT_NE(other.imageData, nullptr);
}

TEST_F(TextureUpload, DestructionDeletesExactlyItsName)
{
    GLuint kept = 0;
    GLuint deleted = 0;
    Texture keep;
    Fill(&keep, 1, 1, GL_RGB, {1, 2, 3});
    ASSERT_TRUE(BuildTexture(&keep, 0));
    kept = keep.texID;
    {
        Texture t;
        Fill(&t, 1, 1, GL_RGB, {1, 2, 3});
        ASSERT_TRUE(BuildTextureNoTran(&t));
        deleted = t.texID;
        EXPECT_TRUE(glIsTexture(deleted));
    }
    EXPECT_FALSE(glIsTexture(deleted));
    EXPECT_TRUE(glIsTexture(kept));
    {
        Texture never;  // nothing filled, nothing uploaded
    }
    {
        Texture filled;  // filled but never uploaded: its pixels are freed
        Fill(&filled, 1, 1, GL_RGB, {1, 2, 3});
    }
    EXPECT_TRUE(glIsTexture(kept));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture is opaque, and so drawn without blending, only when no texel of
// the uploaded texture has an alpha below 255.
TEST_F(TextureUpload, OpaqueOnlyWhenEveryTexelIsFullyOpaque)
{
    struct Case {
        const char* what;
        GLenum type;
        int mode;
        std::vector<unsigned char> bytes;  // 2 x 1 pixels
        bool opaque;
    };
    const Case cases[] = {
        {"RGB, opaque mode", GL_RGB, 0, {10, 20, 30, 40, 50, 60}, true},
        {"RGBA, all 255", GL_RGBA, 0, {10, 20, 30, 255, 40, 50, 60, 255}, true},
        {"RGBA, one 254", GL_RGBA, 0, {10, 20, 30, 255, 40, 50, 60, 254}, false},
        {"RGB, colour key", GL_RGB, 1, {10, 20, 30, 40, 50, 60}, false},
        {"RGB, alpha from brightness", GL_RGB, 2, {255, 0, 0, 0, 255, 0}, true},
        {"RGB, alpha from brightness, dark", GL_RGB, 2, {255, 0, 0, 0, 20, 0}, false},
    };
    for (const Case& c : cases) {
        Texture t;
        Fill(&t, 2, 1, c.type, c.bytes);
        ASSERT_TRUE(BuildTexture(&t, c.mode)) << c.what;
        EXPECT_EQ(t.opaque, c.opaque) << c.what;
    }
    Texture plain;
    Fill(&plain, 2, 1, GL_RGB, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(BuildTextureNoTran(&plain));
    EXPECT_TRUE(plain.opaque);
}

TEST_F(TextureUpload, PackedRowsStayAtTwoBytesATexel)
{
    // 3 x 2 words, an odd row length: unpacked tightly, kept as they are
    const uint16_t words[6] = {0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF, 0x0001};
    Texture t;
    t.width = 3;
    t.height = 2;
    ASSERT_TRUE(BuildPackedTexture(&t, words));
    EXPECT_NE(t.texID, 0u);
    EXPECT_TRUE(t.opaque);
    EXPECT_EQ(t.type, static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(t.imageData, nullptr);
    glBindTexture(GL_TEXTURE_2D, t.texID);
    GLint sizes[3] = {};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &sizes[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &sizes[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BLUE_SIZE, &sizes[2]);
    // Mesa keeps the rows' own form: no conversion, no wider copy
    EXPECT_EQ(sizes[0], 5);
    EXPECT_EQ(sizes[1], 6);
    EXPECT_EQ(sizes[2], 5);
    uint16_t back[6] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, back);
    EXPECT_EQ(std::memcmp(back, words, sizeof words), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
