// Sky colours, the part textures and the sky sphere.
#include "tools/resgen/Sky.h"

#include "tools/resgen/Noise.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegrees = static_cast<float>(180.0 / kPi);
constexpr int kSegments = 72;        // around the vertical axis, 5 degrees each
constexpr float kRingStep = 5.0f;    // degrees of latitude between rings
// The mesh's texture coordinates stay this far inside the picture's border:
// linear filtering with repeat wrap would blend the opposite edge in there.
constexpr float kEdgeMargin = 1.0f / 256.0f;
constexpr float kInner = 1.0f - 2.0f * kEdgeMargin;

const Rgba kZenith{0.22f, 0.42f, 0.72f, 1.0f};
const Rgba kHaze{0.80f, 0.86f, 0.91f, 1.0f};
const Rgba kFarHills{0.60f, 0.68f, 0.77f, 1.0f};
const Rgba kNearHills{0.47f, 0.56f, 0.64f, 1.0f};
const Rgba kDeep{0.30f, 0.37f, 0.44f, 1.0f};
const Rgba kCloudLit{0.98f, 0.98f, 0.99f, 1.0f};
const Rgba kCloudShade{0.70f, 0.76f, 0.85f, 1.0f};
const float kSun[3] = {0.6275f, 0.4226f, 0.6540f};  // 25 degrees up, slightly off the z axis

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Direction(float azimuth, float latitude, float out[3])
{
    const double a = azimuth / kDegrees;
    const double l = latitude / kDegrees;
    out[0] = static_cast<float>(std::cos(l) * std::cos(a));
    out[1] = static_cast<float>(std::sin(l));
    out[2] = static_cast<float>(std::cos(l) * std::sin(a));
}

// Height in degrees of a ridge line at the azimuth: noise on a circle, so
// it closes on itself all the way round.
float Ridge(float azimuth, float base, float swing, float roughness, uint32_t seed)
{
    const double a = azimuth / kDegrees;
    const float x = static_cast<float>(std::cos(a)) * roughness;
    const float y = static_cast<float>(std::sin(a)) * roughness;
    return base + swing * (0.5f + 0.5f * Fbm(x, y, 4, 0.45f, seed));
}

// Texture coordinates (s, and v measured down from the picture's top) of a
// direction given by azimuth and latitude, for one part.
void PartCoordinates(SkyPart part, float azimuth, float latitude, float* s, float* v)
{
    const double a = azimuth / kDegrees;
    switch (part) {
    case SkyPart::Dome: {
        const float rho = kInner * (90.0f - latitude) / (90.0f - kDomeFrom);
        *s = 0.5f + 0.5f * rho * static_cast<float>(std::cos(a));
        *v = 0.5f + 0.5f * rho * static_cast<float>(std::sin(a));
        return;
    }
    case SkyPart::Horizon:
        *s = azimuth / 360.0f;
        *v = kEdgeMargin + kInner * (kDomeFrom - latitude) / (kDomeFrom - kHorizonFrom);
        return;
    case SkyPart::Below: {
        const float rho = kInner * (latitude + 90.0f) / (kHorizonFrom + 90.0f);
        *s = 0.5f + 0.5f * rho * static_cast<float>(std::cos(a));
        *v = 0.5f + 0.5f * rho * static_cast<float>(std::sin(a));
        return;
    }
    }
}

// The inverse: the direction that a texture position of a part shows.
void PartDirection(SkyPart part, float s, float v, float out[3])
{
    if (part == SkyPart::Horizon) {
        Direction(s * 360.0f, kDomeFrom - (v - kEdgeMargin) / kInner * (kDomeFrom - kHorizonFrom), out);
        return;
    }
    const float dx = 2.0f * s - 1.0f;
    const float dy = 2.0f * v - 1.0f;
    const float rho = std::sqrt(dx * dx + dy * dy) / kInner;
    const float azimuth = static_cast<float>(std::atan2(dy, dx)) * kDegrees;
    const float latitude = part == SkyPart::Dome ? 90.0f - rho * (90.0f - kDomeFrom)
                                                 : rho * (kHorizonFrom + 90.0f) - 90.0f;
    Direction(azimuth, std::clamp(latitude, -90.0f, 90.0f), out);
}

}  // namespace

Rgba SkyColour(const float d[3])
{
    const float up = d[1];
    const float latitude = static_cast<float>(std::asin(std::clamp(up, -1.0f, 1.0f))) * kDegrees;
    const float azimuth = static_cast<float>(std::atan2(d[2], d[0])) * kDegrees;

    // Gradient: deep blue overhead, pale haze at the horizon.
    const float height = std::max(up, 0.0f);
    Rgba colour = Mix(kZenith, kHaze, std::pow(1.0f - height, 3.0f));

    // A warm glow where the sun would be, without a disc to stare at.
    const float toSun = std::max(Dot(d, kSun), 0.0f);
    const float glow = 0.22f * std::pow(toSun, 12.0f) + 0.08f * std::pow(toSun, 3.0f);
    colour.r += glow * 0.95f;
    colour.g += glow * 0.82f;
    colour.b += glow * 0.55f;

    // Clouds on a layer that curves down to the horizon, so they stay finite
    // and streak out towards it like distant clouds do.
    if (up > 0.0f) {
        const float lift = 1.0f / (up + 0.18f);
        const float px = d[0] * lift * 1.1f;
        const float pz = d[2] * lift * 1.1f;
        const float density = Fbm(px, pz, 6, 0.52f, 7u) + 0.12f * Fbm(px * 0.3f, pz * 0.3f, 2, 0.5f, 11u);
        const float cover = SmoothStep(0.0f, 0.45f, density);
        const float core = SmoothStep(0.25f, 0.75f, density);
        const float distanceFade = SmoothStep(0.015f, 0.2f, up);
        Rgba cloud = Mix(kCloudLit, kCloudShade, core * 0.7f);
        cloud = Mix(cloud, kHaze, 1.0f - distanceFade);
        colour = Mix(colour, cloud, cover * (0.35f + 0.6f * distanceFade));
    }

    // Two ranges of distant hills, the nearer one darker, both hazy; none
    // rises above 7 degrees.
    if (latitude < 7.0f) {
        const float far = Ridge(azimuth, 1.2f, 5.5f, 2.2f, 21u);
        const float near = Ridge(azimuth, 0.2f, 2.4f, 2.8f, 33u);
        const float edge = 0.12f;  // degrees of anti-aliasing along the ridge lines
        colour = Mix(colour, Mix(kFarHills, kHaze, 0.25f), SmoothStep(far + edge, far - edge, latitude));
        colour = Mix(colour, kNearHills, SmoothStep(near + edge, near - edge, latitude));
    }

    // Below the horizon the haze deepens towards the ground colour.
    if (latitude < 0.0f) {
        colour = Mix(colour, kDeep, SmoothStep(0.0f, -35.0f, latitude));
    }
    colour.a = 1.0f;
    return colour;
}

Canvas PaintSkyPart(SkyPart part, int width, int height)
{
    Canvas canvas(width, height, Rgba{});
    // The horizon band takes two samples a texel, one above the other, for
    // its ridge lines and the fine streaks of far clouds, both running
    // across; the rest is smooth at one sample.
    const int rowSamples = part == SkyPart::Horizon ? 2 : 1;
    const float weight = 1.0f / static_cast<float>(rowSamples);
    const auto paintRows = [&](int first, int step) {
        for (int y = first; y < height; y += step) {
            for (int x = 0; x < width; ++x) {
                Rgba sum{0.0f, 0.0f, 0.0f, 0.0f};
                for (int sy = 0; sy < rowSamples; ++sy) {
                    const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
                    const float v = (static_cast<float>(y) + (sy + 0.5f) / rowSamples) / static_cast<float>(height);
                    float d[3] = {0.0f, 0.0f, 0.0f};
                    PartDirection(part, s, v, d);
                    const Rgba c = SkyColour(d);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
                // Half a step of grain breaks up the bands that 8-bit gradients show.
                const float grain = (HashUnit(x, y, 5u + static_cast<uint32_t>(part)) - 0.5f) / 255.0f;
                canvas.at(x, y) = Rgba{sum.r * weight + grain, sum.g * weight + grain, sum.b * weight + grain, 1.0f};
            }
        }
    };
    // Every texel depends on its position alone, so threads sharing the rows
    // give the same bytes as one thread would.
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t) threads.emplace_back(paintRows, t, kThreads);
    paintRows(0, kThreads);
    for (std::thread& thread : threads) thread.join();
    return canvas;
}

namespace {

struct Corner {
    int ring = 0;     // index into the latitude list
    int segment = 0;  // 0 .. kSegments (the last equals the first in space)
};

SkyPart PartOfBand(float lowLatitude)
{
    if (lowLatitude >= kDomeFrom) return SkyPart::Dome;
    if (lowLatitude >= kHorizonFrom) return SkyPart::Horizon;
    return SkyPart::Below;
}

}  // namespace

Ms3dModelOut BuildSkyModel(const std::string (&textureNames)[kSkyPartCount])
{
    static const char* const kNames[kSkyPartCount] = {"dome", "horizon", "below"};
    Ms3dModelOut model;

    std::vector<float> latitudes;
    for (float l = -90.0f; l <= 90.0f + 0.01f; l += kRingStep) latitudes.push_back(l);
    const int rings = static_cast<int>(latitudes.size());

    // Vertices: one at each pole, kSegments on every ring between.
    std::vector<std::vector<uint16_t>> index(static_cast<size_t>(rings));
    for (int r = 0; r < rings; ++r) {
        const bool pole = r == 0 || r == rings - 1;
        const int count = pole ? 1 : kSegments;
        for (int k = 0; k < count; ++k) {
            Ms3dVertexOut vertex;
            float d[3] = {0.0f, 0.0f, 0.0f};
            Direction(static_cast<float>(k) * 360.0f / kSegments, latitudes[static_cast<size_t>(r)], d);
            for (int i = 0; i < 3; ++i) vertex.position[i] = d[i] * kSkyModelRadius;
            index[static_cast<size_t>(r)].push_back(static_cast<uint16_t>(model.vertices.size()));
            model.vertices.push_back(vertex);
        }
    }

    for (int p = 0; p < kSkyPartCount; ++p) {
        Ms3dGroupOut group;
        group.name = std::string("sky-") + kNames[p];
        group.materialIndex = static_cast<int8_t>(p);
        model.groups.push_back(group);

        Ms3dMaterialOut material;
        material.name = std::string("sky-") + kNames[p];
        for (int i = 0; i < 3; ++i) {
            material.ambient[i] = 1.0f;
            material.diffuse[i] = 1.0f;
        }
        material.texture = textureNames[p];
        model.materials.push_back(material);
    }

    const auto vertexOf = [&](const Corner& c) {
        const std::vector<uint16_t>& ring = index[static_cast<size_t>(c.ring)];
        return ring.size() == 1 ? ring[0] : ring[static_cast<size_t>(c.segment % kSegments)];
    };
    const auto addTriangle = [&](SkyPart part, Corner a, Corner b, Corner c) {
        Ms3dTriangleOut tri;
        Corner corners[3] = {a, b, c};
        // Inward-facing: seen from the centre the corners run counter-clockwise,
        // so the face normal (b - a) x (c - a) points at the centre.
        float e[3][3] = {};
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) e[k][i] = model.vertices[vertexOf(corners[k])].position[i];
        }
        const float u[3] = {e[1][0] - e[0][0], e[1][1] - e[0][1], e[1][2] - e[0][2]};
        const float w[3] = {e[2][0] - e[0][0], e[2][1] - e[0][1], e[2][2] - e[0][2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float centroid[3] = {e[0][0] + e[1][0] + e[2][0], e[0][1] + e[1][1] + e[2][1],
                                   e[0][2] + e[1][2] + e[2][2]};
        if (Dot(n, centroid) > 0.0f) std::swap(corners[1], corners[2]);

        // Both poles lie in parts mapped about their centre, where the azimuth
        // does not matter, so every corner takes its own segment's azimuth.
        for (int k = 0; k < 3; ++k) {
            const Corner& c2 = corners[k];
            const uint16_t v = vertexOf(c2);
            tri.vertexIndices[k] = v;
            for (int i = 0; i < 3; ++i) tri.vertexNormals[k][i] = -model.vertices[v].position[i] / kSkyModelRadius;
            const float segment = static_cast<float>(c2.segment);
            float s = 0.0f;
            float v2 = 0.0f;
            PartCoordinates(part, segment * 360.0f / kSegments, latitudes[static_cast<size_t>(c2.ring)], &s, &v2);
            tri.s[k] = s;
            tri.t[k] = v2;  // the file's t runs down the picture; it is drawn as 1 - t
        }
        tri.groupIndex = static_cast<uint8_t>(part);
        model.groups[static_cast<size_t>(part)].triangleIndices.push_back(static_cast<uint16_t>(model.triangles.size()));
        model.triangles.push_back(tri);
    };

    for (int r = 0; r + 1 < rings; ++r) {
        const SkyPart part = PartOfBand(latitudes[static_cast<size_t>(r)]);
        for (int k = 0; k < kSegments; ++k) {
            const Corner a{r, k};
            const Corner b{r, k + 1};
            const Corner c{r + 1, k};
            const Corner d{r + 1, k + 1};
            if (r == 0) {
                addTriangle(part, a, d, c);
            } else if (r + 1 == rings - 1) {
                addTriangle(part, a, b, c);
            } else {
                addTriangle(part, a, b, d);
                addTriangle(part, a, d, c);
            }
        }
    }
    return model;
}
