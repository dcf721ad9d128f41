// Gradient noise with quintic fade and an integer hash for the lattice.
#include "tools/resgen/Noise.h"

#include <cmath>

namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    return h ^ (h >> 16);
}

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the corner's gradient (one of eight directions) with the offset.
float Corner(int32_t ix, int32_t iy, float dx, float dy, uint32_t seed)
{
    static const float kDirections[8][2] = {{1.0f, 0.0f},        {-1.0f, 0.0f},       {0.0f, 1.0f},
                                            {0.0f, -1.0f},       {0.7071f, 0.7071f},  {-0.7071f, 0.7071f},
                                            {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
    const float* g = kDirections[Hash(ix, iy, seed) & 7u];
    return g[0] * dx + g[1] * dy;
}

}  // namespace

float HashUnit(int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float>(Hash(x, y, seed) >> 8) / 16777216.0f;
}

float GradientNoise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    const float dx = x - fx;
    const float dy = y - fy;
    const float u = Fade(dx);
    const float v = Fade(dy);
    const float n00 = Corner(ix, iy, dx, dy, seed);
    const float n10 = Corner(ix + 1, iy, dx - 1.0f, dy, seed);
    const float n01 = Corner(ix, iy + 1, dx, dy - 1.0f, seed);
    const float n11 = Corner(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f, seed);
    const float nx0 = n00 + (n10 - n00) * u;
    const float nx1 = n01 + (n11 - n01) * u;
    // Unit-gradient 2D noise peaks near 0.7; scale it towards [-1, 1].
    return 1.4142f * (nx0 + (nx1 - nx0) * v);
}

float Fbm(float x, float y, int octaves, float gain, uint32_t seed)
{
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    float frequency = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is rotated and offset so the lattices do not line up.
        const float rx = x * 0.8f - y * 0.6f;
        const float ry = x * 0.6f + y * 0.8f;
        x = rx;
        y = ry;
        sum += amplitude * GradientNoise(x * frequency + 17.3f * i, y * frequency - 9.1f * i, seed + i);
        total += amplitude;
        amplitude *= gain;
        frequency *= 2.0f;
    }
    return sum / total;
}
