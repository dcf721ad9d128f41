// Texture upload: turns decoded pixels into an OpenGL 2D texture (deriving an
// alpha channel when asked), frees the pixels, and deletes the name at the end.
#include "image/Texture.h"

#include <GL/gl.h>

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

// Rows of width * pixel size bytes need not be a multiple of four: unpack
// them tightly, and put the caller's setting back afterwards.
void UploadTightly(GLsizei width, GLsizei height, GLenum format, const unsigned char* pixels)
{
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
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
    const size_t pixelSize = t->type == GL_RGBA ? 4 : 3;
    const unsigned char* src = t->imageData;
    const unsigned char key[3] = {src[0], src[1], src[2]};

    glGenTextures(1, &t->texID);
    glBindTexture(GL_TEXTURE_2D, t->texID);

    const size_t count = static_cast<size_t>(t->width) * t->height;
    unsigned char* staging = new (std::nothrow) unsigned char[count * 4];
    if (staging == nullptr) return false;

    unsigned char leastAlpha = 255;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = src + i * pixelSize;
        unsigned char* d = staging + i * 4;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (pixelSize == 4) {
            d[3] = s[3];
        } else if (mode == 1) {
            d[3] = (d[0] == key[0] && d[1] == key[1] && d[2] == key[2]) ? 0 : 255;
        } else if (mode == 2) {
            unsigned char brightest = d[0] > d[1] ? d[0] : d[1];
            if (d[2] > brightest) brightest = d[2];
            d[3] = brightest;
        } else {
            d[3] = 255;
        }
        if (d[3] < leastAlpha) leastAlpha = d[3];
    }
    // an opaque picture may be drawn without blending: it covers what lies beneath
    t->opaque = leastAlpha == 255;
    UploadTightly(static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGBA, staging);
    SetTextureParameters();

    ReleasePixels(t);
    delete[] staging;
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
