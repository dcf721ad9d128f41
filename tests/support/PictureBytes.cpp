// GIF and WebP pictures built byte by byte from their format tables, for the
// decoder's tests and the fuzz targets' seeds.
#include "support/PictureBytes.h"

#include <cstddef>

namespace {
using Bytes = std::vector<unsigned char>;

void Le16(Bytes& b, int v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void Le32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Writes bits least significant first, as GIF's LZW codes and WebP's lossless
// bitstream both pack them.
struct BitPacker {
    Bytes bytes;
    int used = 8;
    void Put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1u) bytes.back() |= static_cast<unsigned char>(1u << used);
            ++used;
        }
    }
};
}  // namespace

// A GIF with a 4-colour global table and one frame at (left, top). Its LZW
// data clears the table every two pixels, so every code is 3 bits wide and a
// literal colour index.
Bytes Gif(int screenW, int screenH, int left, int top, int w, int h, const Bytes& indices, int transparent,
          bool interlaced)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, screenW);
    Le16(b, screenH);
    b.insert(b.end(), {0x91, 3, 0});  // global table of 4 colours; background index 3
    b.insert(b.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    if (transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<unsigned char>(transparent), 0});
    b.push_back(0x2C);
    Le16(b, left);
    Le16(b, top);
    Le16(b, w);
    Le16(b, h);
    b.push_back(interlaced ? 0x40 : 0);
    b.push_back(2);  // LZW minimum code size
    BitPacker codes;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.Put(4, 3);  // clear
        codes.Put(indices[i], 3);
    }
    codes.Put(5, 3);  // end of information
    b.push_back(static_cast<unsigned char>(codes.bytes.size()));
    b.insert(b.end(), codes.bytes.begin(), codes.bytes.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// A lossless WebP of one colour: every prefix code holds a single symbol, so
// the pixels take no bits at all.
Bytes SolidWebp(int w, int h, unsigned char r, unsigned char g, unsigned char bl, unsigned char a)
{
    BitPacker bits;
    bits.Put(0x2F, 8);
    bits.Put(static_cast<uint32_t>(w - 1), 14);
    bits.Put(static_cast<uint32_t>(h - 1), 14);
    bits.Put(1, 1);  // alpha is used
    bits.Put(0, 3);  // version
    bits.Put(0, 1);  // no transform
    bits.Put(0, 1);  // no colour cache
    bits.Put(0, 1);  // no meta prefix codes
    for (const unsigned char symbol : {g, r, bl, a}) {
        bits.Put(1, 1);  // simple code
        bits.Put(0, 1);  // one symbol
        bits.Put(1, 1);  // of 8 bits
        bits.Put(symbol, 8);
    }
    bits.Put(1, 1);  // distance code: one 1-bit symbol, 0
    bits.Put(0, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    Bytes chunk = bits.bytes;
    Bytes b = {'R', 'I', 'F', 'F'};
    const uint32_t padded = static_cast<uint32_t>(chunk.size() + (chunk.size() & 1));
    Le32(b, 4 + 8 + padded);
    b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    Le32(b, static_cast<uint32_t>(chunk.size()));
    b.insert(b.end(), chunk.begin(), chunk.end());
    if (chunk.size() & 1) b.push_back(0);
    return b;
}
