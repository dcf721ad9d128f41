// Picture files and in-memory pictures into textures on a real OpenGL context:
// folder listing and the random choice, texture sizes by detail, the
// bottom-up nearest-neighbour resampling, and the scaled JPEG decode.
#include "support/GlTest.h"
#include "support/TestSupport.h"

#include "image/JPGLoader.h"
#include "image/Pics.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"
#include "scene/SSMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

std::string WritePng(const TempDir& dir, const std::string& name, const Bytes& pixels, int w, int h, int bpp)
{
    const std::string path = dir.File(name);
    std::string error;
    EXPECT_TRUE(WritePngFile(path, pixels.data(), w, h, w * (bpp / 8), bpp, &error)) << error;
    return path;
}

GLint TextureLevelSize(const Texture& t, GLenum which)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t.texID);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
    return v;
}

Bytes ReadBackRgba(const Texture& t)
{
    const GLint w = TextureLevelSize(t, GL_TEXTURE_WIDTH);
    const GLint h = TextureLevelSize(t, GL_TEXTURE_HEIGHT);
    Bytes out(static_cast<size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}
}  // namespace

TEST(PictureFolder, ScanTakesEveryPictureTheDecoderReadsInAnyCaseAndSubfolders)
{
    TempDir dir;
    TempDir outside;
    const std::vector<std::string> pictures = {
        "a.jpg", "b.JPG", "c.JPEG", "d.Png", "e.gif", "f.webp", "g.SVG", "h.jpe",
        "sub.jpg/inner.png",                         // a folder named like a picture is entered, not taken
        "gnome/one.webp", "gnome/deep/two.svg", "gnome/deep/deeper/three.png",  // three levels down
    };
    for (const std::string& name : pictures) dir.Write(name, "x");
    const std::vector<std::string> others = {
        "notes.txt", ".jpg", "x.jpg.txt", "svg", "gnome/deep/deeper/past/four.png",  // four levels down
        ".cache/hidden.png",
    };
    for (const std::string& name : others) dir.Write(name, "x");
    ASSERT_EQ(mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);  // not a regular file
    const std::string away = outside.Write("away.jpg", "x");
    outside.Write("linked/far.png", "x");
    ASSERT_EQ(symlink(dir.File("a.jpg").c_str(), dir.File("link-in.jpg").c_str()), 0);   // a file inside: taken
    ASSERT_EQ(symlink("../gnome/one.webp", dir.File("sub.jpg/up.webp").c_str()), 0);     // relative, inside: taken
    ASSERT_EQ(symlink(away.c_str(), dir.File("link-out.jpg").c_str()), 0);                // leads out: not taken
    ASSERT_EQ(symlink(outside.File("linked").c_str(), dir.File("linked").c_str()), 0);   // a folder outside
    ASSERT_EQ(symlink(dir.path().c_str(), dir.File("gnome/loop").c_str()), 0);           // a loop
    ASSERT_EQ(symlink(dir.File("missing.png").c_str(), dir.File("dangling.png").c_str()), 0);

    std::vector<std::string> expected = pictures;
    expected.push_back("link-in.jpg");
    expected.push_back("sub.jpg/up.webp");
    std::vector<std::string> found = ListPictureFiles(dir.path().c_str());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // the folder as the settings window shows it, with or without its '/', and what it counts
    EXPECT_EQ(CountPictureFiles((dir.path() + "/").c_str()), static_cast<int>(expected.size()));
    std::vector<std::string> gnome = ListPictureFiles(dir.File("gnome/").c_str());
    std::sort(gnome.begin(), gnome.end());
    // counted from gnome/, the fourth level is the third
    EXPECT_EQ(gnome, (std::vector<std::string>{"deep/deeper/past/four.png", "deep/deeper/three.png", "deep/two.svg",
                                               "one.webp"}));
    EXPECT_EQ(CountPictureFiles(dir.File("gnome").c_str()), 4);
    EXPECT_EQ(CountPictureFiles(dir.File("missing").c_str()), 0);
    EXPECT_EQ(CountPictureFiles(dir.File("a.jpg").c_str()), 0);  // a file is no folder

    // one draw of rand() % count picks the scan's entry; every picture is drawn in time
    const std::vector<std::string> order = ListPictureFiles(dir.path().c_str());
    std::set<std::string> chosen;
    char name[kPathSize] = {};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        srand(seed);
        const std::string& drawn = order[static_cast<size_t>(rand()) % order.size()];
        srand(seed);
        ASSERT_TRUE(ChooseRandomImageFile(dir.path().c_str(), name));
        EXPECT_EQ(name, drawn);
        chosen.insert(name);
    }
    EXPECT_EQ(chosen.size(), expected.size());
    TempDir empty;
    empty.Write("sub/readme.txt", "x");
    EXPECT_FALSE(ChooseRandomImageFile(empty.path().c_str(), name));
}

TEST(PictureFolder, TextureSidesByDetail)
{
    struct Case {
        uint32_t side;
        int detail;
        uint32_t expected;
    };
    const Case cases[] = {
        {1000, 2, 1024}, {600, 2, 512},  {1000, 0, 512}, {600, 1, 1024}, {3000, 2, 2048},
        {1448, 2, 1024}, {1449, 2, 2048}, {1, 5, 1},      {3, 2, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureTextureSide(c.side, c.detail, 2048), c.expected) << c.side << " at " << c.detail;
    }
}

class PictureTexture : public GlTest {};

TEST_F(PictureTexture, FileIsResampledBottomUpAtItsDetail)
{
    TempDir dir;
    // 3 x 2 RGB: at detail 2 the texture is 4 x 2, columns sampled 0, 0, 1, 2
    const Bytes rgb = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 50, 0, 0, 60, 0, 0};
    const std::string path = WritePng(dir, "p.png", rgb, 3, 2, 24);
    Texture t;
    ASSERT_TRUE(loadPicFile(path.c_str(), &t, 2));
    EXPECT_EQ(t.imageData, nullptr);
    EXPECT_EQ(t.width, 3u);
    EXPECT_EQ(t.height, 2u);
    EXPECT_EQ(TextureLevelSize(t, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(TextureLevelSize(t, GL_TEXTURE_HEIGHT), 2);
    const Bytes back = ReadBackRgba(t);
    std::vector<int> reds;
    for (size_t i = 0; i < back.size(); i += 4) reds.push_back(back[i]);
    // the picture's top row ends up as the texture's last row
    EXPECT_EQ(reds, (std::vector<int>{40, 40, 50, 60, 10, 10, 20, 30}));
    EXPECT_EQ(back[3], 255);  // mode 0: an RGB picture is opaque
}

TEST_F(PictureTexture, SizesFollowTheDetail)
{
    TempDir dir;
    const std::string path = WritePng(dir, "wide.png", Bytes(1000 * 600 * 3, 77), 1000, 600, 24);
    struct Case {
        int detail;
        GLint w, h;
    };
    for (const Case& c : {Case{0, 512, 512}, Case{1, 1024, 1024}, Case{2, 1024, 512}}) {
        Texture t;
        ASSERT_TRUE(loadPicFile(path.c_str(), &t, c.detail));
        EXPECT_EQ(TextureLevelSize(t, GL_TEXTURE_WIDTH), c.w) << c.detail;
        EXPECT_EQ(TextureLevelSize(t, GL_TEXTURE_HEIGHT), c.h) << c.detail;
        EXPECT_EQ(t.width, 1000u);
        EXPECT_EQ(t.height, 600u);
    }
}

TEST_F(PictureTexture, PicturesKeepTheirOwnAlpha)
{
    TempDir dir;
    const Bytes rgba = {1, 2, 3, 40, 5, 6, 7, 80};
    Texture fromFile;
    ASSERT_TRUE(loadPicFile(WritePng(dir, "a.png", rgba, 2, 1, 32).c_str(), &fromFile, 2));
    EXPECT_EQ(ReadBackRgba(fromFile), rgba);

    Bytes png = ReadFileBytes(dir.File("a.png"));
    Texture fromMemory;
    ASSERT_TRUE(BuildJPGTexture(&fromMemory, png.data(), static_cast<long>(png.size()), 0));
    EXPECT_EQ(ReadBackRgba(fromMemory), rgba);
}

TEST_F(PictureTexture, LargeJpegIsDecodedAtAReducedScale)
{
    // a one-pixel checkerboard: sampled at full size every fourth column and
    // row lands on white, while the half-scale decode has averaged it to grey
    const int w = 2048;
    const int h = 1024;
    Bytes rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = (x + y) % 2 == 0 ? 255 : 0;
    Bytes jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), w, h, w * 3, 100, &jpeg, &error)) << error;
    TempDir dir;
    const std::string path = dir.Write("board.jpg", jpeg);

    Texture t;
    ASSERT_TRUE(loadPicFile(path.c_str(), &t, 0));
    EXPECT_EQ(t.width, 2048u);
    EXPECT_EQ(t.height, 1024u);
    EXPECT_EQ(TextureLevelSize(t, GL_TEXTURE_WIDTH), 512);
    const Bytes back = ReadBackRgba(t);
    EXPECT_NEAR(back[0], 128, 40);
    EXPECT_NEAR(back[back.size() / 2 + 40], 128, 40);

    // at detail 2 the texture is as large as the picture: no reduction
    Texture full;
    ASSERT_TRUE(loadPicFile(path.c_str(), &full, 2));
    EXPECT_EQ(TextureLevelSize(full, GL_TEXTURE_WIDTH), 2048);
    EXPECT_GT(ReadBackRgba(full)[(1023 * 2048) * 4], 200);  // the picture's top-left pixel is white
}

TEST_F(PictureTexture, InMemoryJpegAtItsOwnSize)
{
    Bytes rgb(5 * 3 * 3, 0);
    for (int x = 0; x < 15; ++x) rgb[x] = 250;  // top row white
    Bytes jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 5, 3, 15, 100, &jpeg, &error));
    Texture t;
    ASSERT_TRUE(BuildJPGTexture(&t, jpeg.data(), static_cast<long>(jpeg.size()), 1));
    EXPECT_NE(t.texID, 0u);
    EXPECT_EQ(t.imageData, nullptr);
    EXPECT_EQ(t.width, 5u);
    EXPECT_EQ(t.height, 3u);
    EXPECT_EQ(t.type, static_cast<uint32_t>(GL_RGB));
    const Bytes back = ReadBackRgba(t);
    EXPECT_GT(back[(2 * 5) * 4], 200);  // the picture's top row is the texture's last
    EXPECT_LT(back[0], 60);
}

TEST_F(PictureTexture, UndecodableInputLeavesTheTextureUntouched)
{
    TempDir dir;
    const std::string path = dir.Write("bad.jpg", "\xFF\xD8\xFF not really");
    Bytes garbage = {1, 2, 3, 4};
    Texture t;
    EXPECT_FALSE(loadPicFile(path.c_str(), &t, 0));
    EXPECT_FALSE(loadPicFile(dir.File("absent.png").c_str(), &t, 0));
    EXPECT_FALSE(BuildJPGTexture(&t, garbage.data(), static_cast<long>(garbage.size()), 0));
    EXPECT_FALSE(LoadPicture(dir.path().c_str(), &t, 0));  // only bad.jpg, which does not decode
    EXPECT_EQ(t.texID, 0u);
    EXPECT_EQ(t.imageData, nullptr);
    EXPECT_EQ(t.width, 0u);
}

TEST_F(PictureTexture, LoadPictureJoinsFolderAndName)
{
    TempDir dir;
    WritePng(dir, "only.png", Bytes{9, 8, 7}, 1, 1, 24);
    Texture t;
    ASSERT_TRUE(LoadPicture(dir.path().c_str(), &t, 2));  // no trailing '/': one is put in
    EXPECT_EQ(t.width, 1u);
    Texture u;
    ASSERT_TRUE(LoadPicture((dir.path() + "/").c_str(), &u, 2));

    // a camera's photos in a subfolder, named in capitals
    TempDir photos;
    std::filesystem::create_directories(photos.File("2024"));
    WritePng(photos, "2024/IMG_0001.JPG", Bytes{1, 2, 3, 4, 5, 6}, 2, 1, 24);
    Texture v;
    ASSERT_TRUE(LoadPicture(photos.path().c_str(), &v, 2));
    EXPECT_EQ(v.width, 2u);
}
