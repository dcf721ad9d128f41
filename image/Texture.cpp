// Texture upload: turns decoded pixels into an OpenGL 2D texture (deriving an
// alpha channel when asked), frees the pixels, and deletes the name at the end;
// packed 5:6:5 rows go up as they are, kept at 2 bytes a texel.
#include "image/Texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
void SetTextureParameters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void ReleasePixels(Texture* t)
{
    std::free(t->imageData);
    t->imageData = nullptr;
}

// RGB pixels become RGBA in their own block, grown to four bytes a pixel
// and filled from the last pixel back, so that no pixel is overwritten
// before it is read: alpha from the colour key (mode 1, the first pixel's
// colour) or the brightness (mode 2). False, the pixels as they were, when
// the block cannot grow.
bool ExpandWithAlpha(Texture* t, size_t count, int mode)
{
    if (count == 0) return true;
    const unsigned char key[3] = {t->imageData[0], t->imageData[1], t->imageData[2]};
    auto* grown = static_cast<unsigned char*>(std::realloc(t->imageData, count * 4));
    if (grown == nullptr) return false;
    t->imageData = grown;
    for (size_t i = count; i-- > 0;) {
        const unsigned char r = grown[i * 3], g = grown[i * 3 + 1], b = grown[i * 3 + 2];
        unsigned char* d = grown + i * 4;
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = mode == 1 ? ((r == key[0] && g == key[1] && b == key[2]) ? 0 : 255) : std::max({r, g, b});
    }
    return true;
}

// Rows of width * pixel size bytes need not be a multiple of four: unpack
// them tightly, and put the caller's setting back afterwards.
void UploadTightly(GLsizei width, GLsizei height, GLenum format, const void* pixels, GLint internalFormat = 4,
                   GLenum type = GL_UNSIGNED_BYTE)
{
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
}  // namespace

Texture::~Texture()
{
    ReleasePixels(this);
    if (texID != 0) glDeleteTextures(1, &texID);
    texID = 0;
}

bool BuildTexture(Texture* t, int mode)
{
    const size_t count = static_cast<size_t>(t->width) * t->height;
    glGenTextures(1, &t->texID);
    glBindTexture(GL_TEXTURE_2D, t->texID);

    // RGBA keeps its own alpha, and an opaque RGB picture takes alpha 255 in
    // the upload itself: both go up as they are, with no copy beside them.
    const bool ownAlpha = t->type == GL_RGBA;
    if (!ownAlpha && mode != 1 && mode != 2) {
        UploadTightly(static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGB, t->imageData);
        t->opaque = true;
    } else {
        if (!ownAlpha && !ExpandWithAlpha(t, count, mode)) return false;
        unsigned char leastAlpha = 255;
        for (size_t i = 0; i < count; ++i) leastAlpha = std::min(leastAlpha, t->imageData[i * 4 + 3]);
        // an opaque picture may be drawn without blending: it covers what lies beneath
        t->opaque = leastAlpha == 255;
        UploadTightly(static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGBA, t->imageData);
    }
    SetTextureParameters();
    ReleasePixels(t);
    return true;
}

bool BuildTextureNoTran(Texture* t)
{
    glGenTextures(1, &t->texID);
    glBindTexture(GL_TEXTURE_2D, t->texID);
    UploadTightly(static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), t->type, t->imageData);
    SetTextureParameters();
    t->opaque = t->type == GL_RGB;
    ReleasePixels(t);
    return true;
}

bool BuildPackedTexture(Texture* t, const void* words)
{
    glGenTextures(1, &t->texID);
    glBindTexture(GL_TEXTURE_2D, t->texID);
    // An unsized GL_RGB lets the driver keep the rows' own form: Mesa then
    // stores 5:6:5 and copies the rows in. A sized GL_RGB5 would make it
    // 5:5:5 through a conversion buffer of 4 bytes a texel.
    UploadTightly(static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGB, words, GL_RGB,
                  GL_UNSIGNED_SHORT_5_6_5);
    SetTextureParameters();
    t->type = GL_RGB;
    t->bpp = 16;
    t->opaque = true;
    return true;
}

bool BuildTGATextureWithAlpha(Texture* colour, Texture* alpha)
{
    // the alpha record is read pixel for pixel: it must cover the colour record
    if (colour->imageData == nullptr || alpha->imageData == nullptr ||
        alpha->width != colour->width || alpha->height != colour->height) {
        return false;
    }
    const size_t count = static_cast<size_t>(colour->width) * colour->height;

    glGenTextures(1, &colour->texID);
    glBindTexture(GL_TEXTURE_2D, colour->texID);

    unsigned char* staging = new (std::nothrow) unsigned char[count * 4];
    if (staging == nullptr) return false;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* c = colour->imageData + i * 3;
        unsigned char* d = staging + i * 4;
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
        d[3] = alpha->imageData[i * 3];
    }
    UploadTightly(static_cast<GLsizei>(colour->width), static_cast<GLsizei>(colour->height), GL_RGBA,
                  staging);
    SetTextureParameters();

    ReleasePixels(colour);
    delete[] staging;
    return true;
}
