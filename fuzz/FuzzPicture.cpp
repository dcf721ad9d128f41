// Fuzz target: one path of the picture decoder, chosen when the target is
// built (TARVO_FUZZ_PNG, _GIF, _WEBP or _SVG), fed the input as the file's
// bytes. Every decoder refuses a picture past the size limit before it
// allocates, so an allocation beyond that limit is a finding (fuzz/run.sh
// sets libFuzzer's malloc limit just above it).
//
// SVG is decoded as the product decodes it, in a decoder process with its
// processor-time bound: librsvg, cairo, pango and libxml2 are not built for
// coverage, so their own slow inputs and the caches they never free (about
// a hundred bytes per entity declaration, a glyph cache for text) are met
// only by chance, and they belong to those libraries. A decoder that
// crashes (a sanitizer's report in Tarvo's SVG code) is still a finding.
#include "platform/BoundedDecode.h"
#include "platform/PictureFormats.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedPicture picture;
    std::string error;
#if defined(TARVO_FUZZ_PNG)
    const bool ok = DecodePng(data, size, &picture, &error);
#elif defined(TARVO_FUZZ_GIF)
    const bool ok = DecodeGif(data, size, &picture, &error);
#elif defined(TARVO_FUZZ_WEBP)
    const bool ok = DecodeWebp(data, size, &picture, &error);
#elif defined(TARVO_FUZZ_SVG)
    // the ground asks for a texture of its own size; a small one keeps each run quick
    const DecodeEnd end = DecodePictureBounded(data, size, SizeWanted::AtMost({96, 96}), &picture, &error,
                                               DecodeBounds{2.0, size_t{1} << 30});
    if (end == DecodeEnd::Crashed) std::abort();
    const bool ok = end == DecodeEnd::Decoded;
#else
#error "choose a format: TARVO_FUZZ_PNG, TARVO_FUZZ_GIF, TARVO_FUZZ_WEBP or TARVO_FUZZ_SVG"
#endif
    if (!ok) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    // what the resampler relies on: rows of stride bytes, 24 or 32 bits, within the limits
    const size_t pixelSize = static_cast<size_t>(picture.bitsPerPixel / 8);
    if ((picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) || picture.width <= 0 || picture.height <= 0 ||
        static_cast<long long>(picture.width) * picture.height > kMaxPicturePixels ||
        static_cast<size_t>(picture.stride) < picture.width * pixelSize ||
        picture.pixels.size() < static_cast<size_t>(picture.stride) * static_cast<size_t>(picture.height) ||
        picture.own.width <= 0 || picture.own.height <= 0)
        std::abort();
    return 0;
}
