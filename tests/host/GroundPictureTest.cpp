// The ground picture by source: the desktop's picture with the fallback for a
// missing or too short path, a random folder picture with the fallback at
// detail 0 (or the one picture given as the folder), an unknown source left plain, and detail 0 in the preview.
#include "host/GroundPicture.h"
#include "host/TarvoView.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "support/GlTest.h"
#include "support/SceneFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A grey RGB picture of w x h written as PNG under path (pictures are told by
// their content, so the fallback may be a PNG named default.jpg).
void WritePicture(const std::string& path, int w, int h)
{
    const std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 90);
    std::string error;
    ASSERT_TRUE(WritePngFile(path, pixels.data(), w, h, w * 3, 24, &error)) << error;
}

std::string gDesktopAnswer;
std::string DesktopAnswer(void*, int) { return gDesktopAnswer; }

GLint TextureWidth(GLuint name)
{
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    return w;
}

class GroundPictureTest : public GlTest {
protected:
    TempDir dir;
    void SetUp() override
    {
        GlTest::SetUp();
        dir.Write("res/backgrounds/.keep", "");
        WritePicture(dir.File("res/backgrounds/default.jpg"), 5, 4);  // the fallback
        WritePicture(dir.File("own.png"), 3, 2);                      // the desktop's picture
        dir.Write("pics/.keep", "");
        WritePicture(dir.File("pics/only.png"), 7, 6);
        dir.Write("empty/.keep", "");
        dir.Write("broken.png", "not a picture");
    }
};

}  // namespace

TEST_F(GroundPictureTest, EachSourceAndItsFallback)
{
    const struct {
        int bgType;
        std::string desktop;  // what the desktop names for the screen
        std::string folder;   // BGPath for source 2
        uint32_t width;       // picture loaded, by its own width; 0 for none
        GLint textureWidth;   // at detail 1
        const char* what;
    } cases[] = {
        {1, dir.File("own.png"), "", 3, 1024, "the desktop's own picture"},
        {1, "", "", 5, 1024, "no desktop picture: the fallback"},
        {1, "/a.b", "", 5, 1024, "a path of 4 characters is not accepted"},
        {1, dir.File("broken.png"), "", 0, 0, "an undecodable picture leaves the ground plain"},
        {2, "", dir.File("pics"), 7, 1024, "a picture of the folder"},
        {2, "", dir.File("empty"), 5, 512, "an empty folder: the fallback, always at detail 0"},
        {2, "", dir.File("own.png"), 3, 1024, "a picture where the folder goes: that picture"},
        {2, "", dir.File("broken.png"), 5, 512, "an unreadable file where the folder goes: the fallback"},
        {3, dir.File("own.png"), dir.File("pics"), 0, 0, "an unknown source: no picture"},
    };
    for (const auto& c : cases) {
        gDesktopAnswer = c.desktop;
        GroundPictureRequest request;
        request.bgType = c.bgType;
        request.detail = 1;
        request.bgPath = c.folder;
        request.resourceFolder = dir.File("res");
        request.desktopPicture = DesktopAnswer;
        Texture t;
        LoadGroundPicture(request, &t);
        if (c.width == 0) {
            EXPECT_EQ(t.texID, 0u) << c.what;
            continue;
        }
        ASSERT_NE(t.texID, 0u) << c.what;
        EXPECT_EQ(t.width, c.width) << c.what;
        EXPECT_EQ(TextureWidth(t.texID), c.textureWidth) << c.what;
    }
}

TEST_F(GroundPictureTest, PreviewLoadsAtDetailZeroWhateverTheSetting)
{
    SettingsStore store(dir.File("settings.toml"));
    store.SetString("version", "1.0.1a");
    store.SetInteger("BGType", 1);
    store.SetInteger("BGRes", 1);
    HostSurface surface = SharedGlSurface();
    gDesktopAnswer = dir.File("own.png");
    const std::string resources = WriteResourceFolder(dir, "scene");
    for (const bool preview : {false, true}) {
        ViewServices services;
        services.surface = &surface;
        services.store = &store;
        services.resourceFolder = resources;
        services.userCarFolder = dir.File("cars") + "/";
        services.desktopPicture = DesktopAnswer;
        TarvoView view(services);
        ASSERT_TRUE(view.initWithFrame({0, 0, 256, 256}, preview));
        view.startAnimation();
        view.animateOneFrame();  // builds the scene with its ground picture
        ASSERT_NE(view.DeskTex.texID, 0u);
        EXPECT_EQ(view.ssMain->groundTexture, view.DeskTex.texID);
        EXPECT_EQ(TextureWidth(view.DeskTex.texID), preview ? 512 : 1024) << (preview ? "preview" : "screen");
    }
}
