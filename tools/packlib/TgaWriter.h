// TGA writer: true-colour images of type 2 (raw) or 10 (run-length encoded).
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height pixels of bpp/8 bytes in R, G, B(, A) order, stored
// in the order the decoder will hand them back (first pixel first). bpp is 24
// or 32. The writer swaps to the file's B, G, R(, A) order.
std::vector<uint8_t> WriteTga(const uint8_t* pixels, int width, int height, int bpp, bool runLength);
