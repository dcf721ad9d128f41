// The ground picture's choice: the desktop's picture, Tarvo's own fallback for
// a path too short to be one, a plain ground when the named file is missing,
// and the folder source falling back at low detail.
#include "host/GroundPicture.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GroundPictureTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        WriteJpeg("share/backgrounds/default.jpg", 30, 200, 40);  // the fallback is green
        WriteJpeg("desktop/mine.jpg", 200, 30, 40);                // the desktop's picture is red
    }

    void WriteJpeg(const std::string& name, unsigned char r, unsigned char g, unsigned char b)
    {
        std::vector<unsigned char> rgb(32 * 32 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
        std::vector<unsigned char> jpeg;
        std::string error;
        ASSERT_TRUE(EncodeJpeg(rgb.data(), 32, 32, 32 * 3, 95, &jpeg, &error)) << error;
        dir.Write(name, jpeg);
    }

    // The first texel of a texture as (r, g, b), and its width.
    static std::vector<int> Texel(uint32_t name, int* width)
    {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        *width = w;
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        if (w > 0 && h > 0) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return {pixels.empty() ? -1 : pixels[0], pixels.empty() ? -1 : pixels[1], pixels.empty() ? -1 : pixels[2]};
    }

    TempDir dir;
    AlertRecorder alerts;  // a file that cannot be read is reported, not shown
};

std::string DesktopSays(void* user, int) { return *static_cast<const std::string*>(user); }

bool Reddish(const std::vector<int>& c) { return c[0] > 150 && c[1] < 80; }
bool Greenish(const std::vector<int>& c) { return c[1] > 150 && c[0] < 80; }

}  // namespace

TEST_F(GroundPictureTest, DesktopPictureOrTheFallbackOrAPlainGround)
{
    const struct {
        std::string desktop;  // what the desktop's settings name
        bool textured;
        bool (*colour)(const std::vector<int>&);
    } cases[] = {
        {dir.File("desktop/mine.jpg"), true, Reddish},
        {"", true, Greenish},                                 // no desktop picture: the fallback
        {"/a.j", true, Greenish},                             // four characters are not a path
        {dir.File("desktop/missing.jpg"), false, nullptr},    // no further fallback
    };
    for (const auto& c : cases) {
        std::string said = c.desktop;
        GroundPictureRequest request;
        request.bgType = 1;
        request.detail = 0;
        request.resourceFolder = dir.File("share");
        request.desktopPicture = DesktopSays;
        request.desktopUser = &said;
        Texture texture;
        LoadGroundPicture(request, &texture);
        EXPECT_EQ(texture.texID != 0, c.textured) << c.desktop;
        if (texture.texID == 0 || c.colour == nullptr) continue;
        int width = 0;
        const std::vector<int> texel = Texel(texture.texID, &width);
        EXPECT_TRUE(c.colour(texel)) << c.desktop << ": " << texel[0] << "," << texel[1] << "," << texel[2];
        EXPECT_EQ(width, 512) << c.desktop;  // detail 0
    }
}

TEST_F(GroundPictureTest, FolderPictureOrTheFallbackAtLowDetail)
{
    GroundPictureRequest request;
    request.bgType = 2;
    request.detail = 1;
    request.bgPath = dir.File("empty") + "/";
    dir.Write("empty/notes.txt", std::string("no pictures here"));
    request.resourceFolder = dir.File("share");
    Texture texture;
    LoadGroundPicture(request, &texture);
    ASSERT_NE(texture.texID, 0u);
    int width = 0;
    const std::vector<int> texel = Texel(texture.texID, &width);
    EXPECT_TRUE(Greenish(texel));
    EXPECT_EQ(width, 512);  // the fallback always loads at detail 0

    request.bgPath = dir.File("desktop") + "/";  // a folder with one picture in it
    Texture chosen;
    LoadGroundPicture(request, &chosen);
    ASSERT_NE(chosen.texID, 0u);
    EXPECT_TRUE(Reddish(Texel(chosen.texID, &width)));
    EXPECT_EQ(width, 1024);
}
