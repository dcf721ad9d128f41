// Encoded pictures held in memory (archive lumps) into textures at their own
// size, and the resampling copy shared with the picture-file loader.
#include "image/JPGLoader.h"

#include "image/Texture.h"
#include "platform/BoundedDecode.h"
#include "platform/PictureCodec.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <utility>

unsigned char* ResampleBottomUp(const DecodedPicture& picture, uint32_t tw, uint32_t th)
{
    const size_t pixelSize = picture.bitsPerPixel == 32 ? 4 : 3;
    auto* out = static_cast<unsigned char*>(std::malloc(size_t{tw} * th * pixelSize));
    if (out == nullptr) return nullptr;
    const float sx = static_cast<float>(picture.width) / static_cast<float>(tw);
    const float sy = static_cast<float>(picture.height) / static_cast<float>(th);
    const bool sameWidth = tw == static_cast<uint32_t>(picture.width);
    // Every destination pixel depends only on its own column and row, so the
    // rows are walked in memory order; a picture at its own width copies whole rows.
    for (uint32_t y = 0; y < th; ++y) {
        const auto row = static_cast<size_t>(static_cast<float>(y) * sy);
        const unsigned char* source = picture.pixels.data() + row * picture.stride;
        unsigned char* d = out + size_t{th - 1 - y} * tw * pixelSize;
        if (sameWidth) {
            // a 32-bit picture keeps its own alpha: the texture is uploaded as RGBA
            std::memcpy(d, source, size_t{tw} * pixelSize);
            continue;
        }
        for (uint32_t x = 0; x < tw; ++x, d += pixelSize) {
            const auto col = static_cast<size_t>(static_cast<float>(x) * sx);
            const unsigned char* s = source + col * pixelSize;
            for (size_t c = 0; c < pixelSize; ++c) d[c] = s[c];
        }
    }
    return out;
}

bool DecodeJPGTexture(Texture* t, const void* bytes, long length, uint32_t* ownWidth, uint32_t* ownHeight,
                      std::string* why, const SizeWanted& wanted, RowForm form, DecodedPicture* packed)
{
    DecodedPicture picture;
    if (bytes == nullptr || length <= 0) {
        if (why != nullptr) *why = "the picture is empty";
        return false;
    }
    if (packed == nullptr) form = RowForm::Channels8;
    if (DecodePictureBounded(bytes, static_cast<size_t>(length), wanted, &picture, why, DecodeBounds{}, form) !=
        DecodeEnd::Decoded)
        return false;
    if (picture.bitsPerPixel == 16 && packed != nullptr) {
        *ownWidth = static_cast<uint32_t>(picture.own.width);
        *ownHeight = static_cast<uint32_t>(picture.own.height);
        *packed = std::move(picture);
        return true;
    }
    return PictureToTexture(t, picture, ownWidth, ownHeight);
}

bool PictureToTexture(Texture* t, const DecodedPicture& picture, uint32_t* ownWidth, uint32_t* ownHeight)
{
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.empty()) return false;
    if (picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) return false;  // packed rows go up as they are
    unsigned char* pixels =
        ResampleBottomUp(picture, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height));
    if (pixels == nullptr) return false;
    t->type = picture.bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
    t->width = static_cast<uint32_t>(picture.width);
    t->height = static_cast<uint32_t>(picture.height);
    t->imageData = pixels;
    *ownWidth = static_cast<uint32_t>(picture.own.width);
    *ownHeight = static_cast<uint32_t>(picture.own.height);
    return true;
}

bool BuildJPGTexture(Texture* t, void* bytes, long length, int mode)
{
    uint32_t ownWidth = 0, ownHeight = 0;
    if (!DecodeJPGTexture(t, bytes, length, &ownWidth, &ownHeight)) return false;
    const bool uploaded = BuildTextureNoTran(t);
    t->width = ownWidth;
    t->height = ownHeight;
    return uploaded;
}
