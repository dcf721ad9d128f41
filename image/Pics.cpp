// Ground pictures from files: folder listing by extension, the random choice,
// and the resampled upload at a texture size chosen by the detail.
#include "image/Pics.h"

#include "image/JPGLoader.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"

#include <GL/gl.h>
#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr size_t kPathBytes = 16384;

bool Matches(const char* name, const char* extension)
{
    const size_t n = std::strlen(name);
    const size_t e = std::strlen(extension);
    return n > e && std::strcmp(name + n - e, extension) == 0;
}
}  // namespace

int CountFiles(const char* folder, const char* extension)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr) return 0;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (Matches(entry->d_name, extension)) ++count;
    }
    closedir(dir);
    return count;
}

bool FindNthFile(const char* folder, char* nameOut, const char* extension, int n)
{
    const int count = CountFiles(folder, extension);
    if (count < 1 || count < n) return false;
    DIR* dir = opendir(folder);
    if (dir == nullptr) return false;
    int index = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!Matches(entry->d_name, extension)) continue;
        if (index == n) {
            std::strcpy(nameOut, entry->d_name);  // d_name holds at most 255 bytes
            closedir(dir);
            return true;
        }
        ++index;
    }
    closedir(dir);
    return false;
}

bool ChooseRandomImageFile(const char* folder, char* nameOut)
{
    const int j = CountFiles(folder, ".jpg");
    const int g = CountFiles(folder, ".gif");
    const int p = CountFiles(folder, ".png");
    const int total = j + g + p;
    if (total < 1) return false;
    int r = rand() % total;
    if (r < j) return FindNthFile(folder, nameOut, ".jpg", r);
    r -= j;
    if (r < g) return FindNthFile(folder, nameOut, ".gif", r);
    r -= g;
    if (r < p) return FindNthFile(folder, nameOut, ".png", r);
    return false;
}

bool LoadPicture(const char* folder, Texture* t, int detail)
{
    char name[256] = {};
    if (!ChooseRandomImageFile(folder, name)) return false;
    std::string path = folder;
    if (path.size() > 2 && path.back() != '/') path += '/';
    path += name;
    if (path.size() >= kPathBytes) return false;
    return loadPicFile(path.c_str(), t, detail);
}

uint32_t PictureTextureSide(uint32_t side, int detail, uint32_t maxSize)
{
    if (detail == 0) return 512;
    if (detail == 1) return 1024;
    const double exponent = std::floor(std::log2(static_cast<double>(side)) + 0.5);
    const uint32_t size = static_cast<uint32_t>(std::ldexp(1.0, static_cast<int>(exponent)));
    return size > maxSize ? maxSize : size;
}

bool loadPicFile(const char* path, Texture* t, int detail)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const auto largest = static_cast<uint32_t>(maxSize > 0 ? maxSize : 64);
    const auto textureSize = [&](PictureSize own) {
        return PictureSize{static_cast<int>(PictureTextureSide(static_cast<uint32_t>(own.width), detail, largest)),
                           static_cast<int>(PictureTextureSide(static_cast<uint32_t>(own.height), detail, largest))};
    };
    // A JPEG much larger than its texture is decoded at a reduced scale that
    // still covers the texture, and resampled from there.
    DecodedPicture picture;
    if (!DecodePictureFile(path, textureSize, &picture, nullptr)) return false;
    const PictureSize texture = textureSize(picture.own);
    const auto tw = static_cast<uint32_t>(texture.width);
    const auto th = static_cast<uint32_t>(texture.height);

    unsigned char* pixels = ResampleBottomUp(picture, tw, th);
    if (pixels == nullptr) return false;
    t->type = picture.bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
    t->width = tw;
    t->height = th;
    t->imageData = pixels;
    const bool uploaded = BuildTexture(t, 0);
    t->width = static_cast<uint32_t>(picture.own.width);
    t->height = static_cast<uint32_t>(picture.own.height);
    return uploaded;
}
