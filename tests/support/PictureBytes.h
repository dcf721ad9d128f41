// GIF and WebP pictures built byte by byte from their format tables, for the
// decoder's tests and the fuzz targets' seeds.
#pragma once

#include <cstdint>
#include <vector>

// A GIF with a 4-colour global table (red, green, blue, grey; background
// index 3) and one frame of w x h colour indices at (left, top); transparent
// is a colour index, or -1 for none.
std::vector<unsigned char> Gif(int screenW, int screenH, int left, int top, int w, int h,
                               const std::vector<unsigned char>& indices, int transparent, bool interlaced = false);
// A lossless WebP of w x h pixels of one colour.
std::vector<unsigned char> SolidWebp(int w, int h, unsigned char r, unsigned char g, unsigned char bl,
                                     unsigned char a);
