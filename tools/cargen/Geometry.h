// Small vector and curve helpers for modelling cars: a float 3-vector with
// operators, and a smooth curve through control points (side profiles, plan
// widths). Everything here is evaluated at build time, never in the scene.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline Vec3 V(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 operator-(Vec3 a, Vec3 b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 operator*(Vec3 a, float s) { return V(a.x * s, a.y * s, a.z * s); }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
inline float Length(Vec3 a) { return static_cast<float>(std::sqrt(static_cast<double>(Dot(a, a)))); }
inline Vec3 Normalized(Vec3 a)
{
    const float len = Length(a);
    return len > 0.0f ? a * (1.0f / len) : V(0.0f, 1.0f, 0.0f);
}

constexpr float kPi = 3.14159265358979f;

// A monotone cubic through (t, value) points sorted by t: no overshoot, so a
// flat roof stays flat and a profile never dips below its neighbours. Outside
// the first and last point the end values hold.
class Curve {
public:
    Curve() = default;
    Curve(std::vector<std::pair<float, float>> points);
    float operator()(float t) const;

private:
    std::vector<std::pair<float, float>> points_;
    std::vector<float> slopes_;
};

// sign(v) * |v|^p: superellipse sections.
inline float SignedPow(float v, float p)
{
    const float a = std::pow(std::fabs(v), p);
    return v < 0.0f ? -a : a;
}
