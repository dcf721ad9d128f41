// WebP through libwebp: still pictures, lossy or lossless, to RGB rows, or to
// RGBA when the picture has alpha. Animations are refused.
#include "platform/PictureFormats.h"

#include <webp/decode.h>

bool DecodeWebp(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error)
{
    WebPBitstreamFeatures features = {};
    if (WebPGetFeatures(bytes, length, &features) != VP8_STATUS_OK) {
        *error = "WebP: damaged header";
        return false;
    }
    if (features.has_animation) {
        *error = "WebP: animations are not supported";
        return false;
    }
    const bool alpha = features.has_alpha != 0;
    if (!AllocatePicture(features.width, features.height, alpha ? 32 : 24, out, error)) return false;
    out->own = {out->width, out->height};
    const uint8_t* decoded =
        alpha ? WebPDecodeRGBAInto(bytes, length, out->pixels.data(), out->pixels.size(), out->stride)
              : WebPDecodeRGBInto(bytes, length, out->pixels.data(), out->pixels.size(), out->stride);
    if (decoded == nullptr) {
        *error = "WebP: damaged picture data";
        return false;
    }
    return true;
}
