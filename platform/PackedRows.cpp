// Decoded 24-bit rows packed into 16-bit 5:6:5 words, bottom row first, in
// the rows' own block: what the sky's large opaque pictures are kept as.
#include "platform/PictureCodec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// The ordered dither's thresholds over a 4 x 4 block of texels, in sixteenths
// of a step: each texel's rounding tips at its own point, so that a value
// between two steps comes out as a mix of both in its proportion.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// v (0-255) to a channel of top + 1 steps, with the threshold t (0-15): a
// step of v's value is (v * top) / 255, the threshold (t + 0.5) / 16 of one.
inline unsigned Quantise(unsigned v, unsigned top, int t)
{
    const unsigned bias = (2u * static_cast<unsigned>(t) + 1u) * 255u / 32u;
    return (v * top + bias) / 255u;
}
}  // namespace

void PackRgb565BottomUp(DecodedPicture* picture)
{
    if (picture->bitsPerPixel != 24 || picture->width <= 0 || picture->height <= 0) return;
    const int width = picture->width;
    const int height = picture->height;
    const size_t wordsStride = static_cast<size_t>(width) * 2;
    unsigned char* rows = picture->pixels.data();
    // A packed row never reaches past the unpacked row it comes from, nor a
    // word past the pixel it is read from: the rows pack in place, top first.
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = rows + static_cast<size_t>(y) * picture->stride;
        unsigned char* to = rows + static_cast<size_t>(y) * wordsStride;
        const int* thresholds = kBayer[y & 3];
        for (int x = 0; x < width; ++x, from += 3) {
            const int t = thresholds[x & 3];
            const auto word = static_cast<uint16_t>(Quantise(from[0], 31, t) << 11 | Quantise(from[1], 63, t) << 5 |
                                                    Quantise(from[2], 31, t));
            std::memcpy(to + static_cast<size_t>(x) * 2, &word, 2);
        }
    }
    std::vector<unsigned char> spare(wordsStride);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = rows + static_cast<size_t>(top) * wordsStride;
        unsigned char* b = rows + static_cast<size_t>(bottom) * wordsStride;
        std::memcpy(spare.data(), a, wordsStride);
        std::memcpy(a, b, wordsStride);
        std::memcpy(b, spare.data(), wordsStride);
    }
    picture->pixels.resize(wordsStride * static_cast<size_t>(height));  // the block keeps its size: no copy
    picture->stride = static_cast<int>(wordsStride);
    picture->bitsPerPixel = 16;
}
