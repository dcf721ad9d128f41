// A floating-point RGBA picture that the resource generator paints into, row 0
// at the top, straight (not premultiplied) alpha; converted to 8-bit pixels in
// the row order each output format wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A single-channel picture of the same shape: glyph coverage, masks, alpha.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Mask(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h, 0.0f) {}
    float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Canvas(int w, int h, Rgba fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Rgba Mix(const Rgba& a, const Rgba& b, float t);
float SmoothStep(float edge0, float edge1, float x);

// Paints colour over one pixel with the given coverage ("over", straight alpha).
void BlendPixel(Rgba* dst, const Rgba& colour, float coverage);

// Paints colour over the canvas wherever the mask covers it ("over" compositing
// with straight alpha); colour.a scales the coverage.
void CompositeMask(Canvas* canvas, const Mask& mask, const Rgba& colour);

// Grows a mask by radius pixels (a disc-shaped maximum), for text outlines.
Mask Dilate(const Mask& mask, float radius);
// Separable box blur applied three times: close to a Gaussian of about radius.
Mask Blur(const Mask& mask, int radius);

// Coverage of a rectangle with rounded corners, anti-aliased over one pixel;
// the rectangle spans [x0, x1] x [y0, y1] in pixel coordinates.
Mask RoundedRect(int width, int height, float x0, float y0, float x1, float y1, float cornerRadius);

// 8-bit pixels, R G B (A), rows top first or bottom first.
std::vector<uint8_t> ToBytes(const Canvas& canvas, bool withAlpha, bool bottomRowFirst);
