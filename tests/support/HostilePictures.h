// Pictures made to hang or exhaust a decoder, for the tests of the bounds
// every decode now has: small files that cost minutes or gigabytes.
#pragma once

#include <string>
#include <vector>

// 1.4 KB of SVG whose turbulence filter of a thousand octaves, over twenty
// rectangles, keeps the renderer busy for minutes at any size.
std::string SlowSvg();

struct JpegComponent {
    int id;
    int sampling;  // horizontal factor in the high nibble, vertical in the low
};

// The markers a JPEG decoder reads before any data, written from the marker
// tables: SOI, a frame (0xC0 baseline, 0xC2 progressive), the first scan's
// header over the first scanComponents components, two bytes of data, EOI.
// No quantisation or Huffman tables are needed to read the header.
std::vector<unsigned char> JpegHeaders(int frameMarker, int width, int height,
                                       const std::vector<JpegComponent>& components, size_t scanComponents);

// A progressive 65500 x 65500 4:2:0 file: 12.8 GB of coefficients if decoded.
std::vector<unsigned char> JpegBomb();
