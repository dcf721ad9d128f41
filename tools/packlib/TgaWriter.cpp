// TGA writer: an 18-byte header (no ID, no colour map, origin 0) and the pixels
// in B, G, R(, A) order, raw (type 2) or as run-length packets (type 10) that
// never cross a row.
#include "tools/packlib/TgaWriter.h"

#include "tools/packlib/ByteWriter.h"

#include <cstring>

namespace {

void AppendPixel(ByteWriter* out, const uint8_t* p, int bytesPerPixel)
{
    out->U8(p[2]);
    out->U8(p[1]);
    out->U8(p[0]);
    if (bytesPerPixel == 4) out->U8(p[3]);
}

void AppendRunLengthRow(ByteWriter* out, const uint8_t* row, int width, int bytesPerPixel)
{
    const auto same = [&](int a, int b) {
        return std::memcmp(row + a * bytesPerPixel, row + b * bytesPerPixel, bytesPerPixel) == 0;
    };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && same(x, x + run)) run++;
        if (run > 1) {
            out->U8(0x80 + run - 1);
            AppendPixel(out, row + x * bytesPerPixel, bytesPerPixel);
            x += run;
            continue;
        }
        // A raw packet up to the next pair of equal pixels.
        int count = 1;
        while (x + count < width && count < 128 && !(x + count + 1 < width && same(x + count, x + count + 1))) count++;
        out->U8(count - 1);
        for (int i = 0; i < count; i++) AppendPixel(out, row + (x + i) * bytesPerPixel, bytesPerPixel);
        x += count;
    }
}

}  // namespace

std::vector<uint8_t> WriteTga(const uint8_t* pixels, int width, int height, int bpp, bool runLength)
{
    const int bytesPerPixel = bpp / 8;
    ByteWriter out;
    out.U8(0);                      // ID length
    out.U8(0);                      // no colour map
    out.U8(runLength ? 10 : 2);
    out.Zeros(5);                   // colour-map first entry, length and entry size
    out.U16(0);                     // x origin
    out.U16(0);                     // y origin
    out.U16(static_cast<uint32_t>(width));
    out.U16(static_cast<uint32_t>(height));
    out.U8(static_cast<uint32_t>(bpp));
    out.U8(bpp == 32 ? 8 : 0);      // alpha bits; bottom-left origin, as OpenGL's first row
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * width * bytesPerPixel;
        if (runLength) {
            AppendRunLengthRow(&out, row, width, bytesPerPixel);
        } else {
            for (int x = 0; x < width; x++) AppendPixel(&out, row + x * bytesPerPixel, bytesPerPixel);
        }
    }
    return out.bytes;
}
