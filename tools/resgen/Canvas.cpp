// Compositing, masks and conversion for the resource generator's pictures.
#include "tools/resgen/Canvas.h"

#include <algorithm>
#include <cmath>

// Supplies the pixel arithmetic behind the generated pictures. Shapes exist as coverage masks,
// which RoundedRect creates and Dilate and Blur return as changed copies; CompositeMask then feeds
// them pixel by pixel to BlendPixel. ToBytes finally turns the float channels into bytes. No state
// is kept between calls, so the order of compositing alone decides what lies on top.
Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The edges must differ, since their difference is the divisor. edge0 may be the larger one for a
// falling ramp: edges 1 and 0.88 with x = 0.94 give 0.5.
float SmoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void BlendPixel(Rgba* dst, const Rgba& colour, float coverage)
{
    const float src = std::clamp(coverage, 0.0f, 1.0f) * colour.a;
    // Returning here also avoids 0/0 below when the destination is fully transparent too.
    if (src <= 0.0f) return;
    const float outA = src + dst->a * (1.0f - src);
    const float keep = dst->a * (1.0f - src);
    // Dividing by the new alpha keeps the colour unmultiplied. White at src 0.5 over opaque black
    // gives outA 1 and r 0.5; over a clear pixel keep is 0, so the colour is pure white at alpha
    // 0.5.
    dst->r = (colour.r * src + dst->r * keep) / outA;
    dst->g = (colour.g * src + dst->g * keep) / outA;
    dst->b = (colour.b * src + dst->b * keep) / outA;
    dst->a = outA;
}

void CompositeMask(Canvas* canvas, const Mask& mask, const Rgba& colour)
{
    // Canvas and mask are matched by flat index, so both must have the same width and height.
    for (size_t i = 0; i < canvas->pixels.size(); ++i) BlendPixel(&canvas->pixels[i], colour, mask.values[i]);
}

Mask Dilate(const Mask& mask, float radius)
{
    Mask out(mask.width, mask.height);
    const int reach = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            float best = 0.0f;
            for (int dy = -reach; dy <= reach; ++dy) {
                const int sy = y + dy;
                if (sy < 0 || sy >= mask.height) continue;
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx;
                    if (sx < 0 || sx >= mask.width) continue;
                    // A soft rim one pixel wide keeps the outline anti-aliased.
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Radius 1.5 gives weight 1 at distance 1, about 0.59 on the diagonal and 0 at
                    // distance 2. Below a radius of 0.5 even the pixel's own value is weighted
                    // down.
                    const float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, mask.at(sx, sy) * weight);
                }
            }
            out.at(x, y) = best;
        }
    }
    return out;
}

namespace {

// One box pass along rows (horizontal) or columns, edges clamped.
Mask BoxPass(const Mask& in, int radius, bool horizontal)
{
    Mask out(in.width, in.height);
    const int length = horizontal ? in.width : in.height;
    const int lines = horizontal ? in.height : in.width;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum = 0.0f;
            for (int k = -radius; k <= radius; ++k) {
                // Repeating the edge value keeps the window at 2 * radius + 1 samples, so a
                // uniform mask stays uniform up to its border.
                const int j = std::clamp(i + k, 0, length - 1);
                sum += horizontal ? in.at(j, line) : in.at(line, j);
            }
            (horizontal ? out.at(i, line) : out.at(line, i)) = sum * scale;
        }
    }
    return out;
}

}  // namespace

Mask Blur(const Mask& mask, int radius)
{
    if (radius <= 0) return mask;
    // Radius 10 gives passes of 5, which together spread a value up to 15 pixels along each axis;
    // radius 1 would halve to 0, hence the minimum.
    const int pass = std::max(1, radius / 2);
    Mask out = mask;
    for (int i = 0; i < 3; ++i) {
        out = BoxPass(out, pass, true);
        out = BoxPass(out, pass, false);
    }
    return out;
}

Mask RoundedRect(int width, int height, float x0, float y0, float x1, float y1, float cornerRadius)
{
    Mask out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            // Signed distance to the rounded rectangle: negative inside.
            const float qx = std::fabs(px - 0.5f * (x0 + x1)) - (0.5f * (x1 - x0) - cornerRadius);
            const float qy = std::fabs(py - 0.5f * (y0 + y1)) - (0.5f * (y1 - y0) - cornerRadius);
            const float ox = std::max(qx, 0.0f);
            const float oy = std::max(qy, 0.0f);
            // For a rectangle from 0 to 10 both ways with corner radius 2, the pixel centre (9.5,
            // 5.5) has qx 1.5 and distance -0.5, so coverage 1; (10.5, 5.5) has distance 0.5 and
            // coverage 0.
            const float dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - cornerRadius;
            out.at(x, y) = std::clamp(0.5f - dist, 0.0f, 1.0f);
        }
    }
    return out;
}

std::vector<uint8_t> ToBytes(const Canvas& canvas, bool withAlpha, bool bottomRowFirst)
{
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> bytes(static_cast<size_t>(canvas.width) * canvas.height * channels, 0);
    const auto quantise = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    size_t k = 0;
    for (int row = 0; row < canvas.height; ++row) {
        const int y = bottomRowFirst ? canvas.height - 1 - row : row;
        for (int x = 0; x < canvas.width; ++x) {
            const Rgba& p = canvas.at(x, y);
            bytes[k++] = quantise(p.r);
            bytes[k++] = quantise(p.g);
            bytes[k++] = quantise(p.b);
            if (withAlpha) bytes[k++] = quantise(p.a);
        }
    }
    return bytes;
}
