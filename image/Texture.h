// The image record: decoded pixels plus the OpenGL texture name they go to.
// Uploading frees the pixels; destruction deletes the name.
#pragma once

#include <cstdint>

struct Texture {
    unsigned char* imageData = nullptr;  // malloc'd, rows of width pixels, R G B (A)
    uint32_t bpp = 0;                    // bits per pixel as read: 24 or 32
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t texID = 0;                  // 0 = none
    uint32_t type = 0;                   // GL_RGB or GL_RGBA
    bool opaque = false;                 // known at upload: every texel's alpha is 255

    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
};

// mode: 1 colour key (the first pixel's colour), 2 alpha from brightness, else opaque.
bool BuildTexture(Texture* t, int mode);
bool BuildTextureNoTran(Texture* t);
bool BuildTGATextureWithAlpha(Texture* colour, Texture* alpha);
// width x height 16-bit words, 5:6:5 with red in the high bits, bottom row
// first (RowForm::Rgb565BottomUp), into an opaque texture of 2 bytes a texel;
// the words stay the caller's.
bool BuildPackedTexture(Texture* t, const void* words);
