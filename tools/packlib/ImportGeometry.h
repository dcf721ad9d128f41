// Small double-precision geometry shared by the importer's steps: vectors of
// three, boxes that grow point by point, and a part's vertex as a vector.
#pragma once

#include "tools/packlib/GltfScene.h"

#include <algorithm>
#include <array>
#include <cmath>

using Vec = std::array<double, 3>;

inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec Mul(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec Cross(const Vec& a, const Vec& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

// Starts inside out, with lo far above hi, so the first point added becomes both corners. Until
// then Size gives -2e300 a side, so `empty` has to be tested before the corners mean anything.
struct Box {
    Vec lo{1e300, 1e300, 1e300};
    Vec hi{-1e300, -1e300, -1e300};
    bool empty = true;
    void Add(const Vec& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        empty = false;
    }
    void Add(const Box& b)
    {
        // An empty box still holds its 1e300 start values as corners; adding those would stretch
        // this box out to them.
        if (b.empty) return;
        Add(b.lo);
        Add(b.hi);
    }
    // `::Add` is spelled out because the member Add hides the free function here.
    Vec Centre() const { return Mul(::Add(lo, hi), 0.5); }
    Vec Size() const { return Sub(hi, lo); }
};

// The caller must keep v below positions.size() / 3.
inline Vec PointOf(const GltfPart& part, size_t v) { return {part.positions[v * 3], part.positions[v * 3 + 1], part.positions[v * 3 + 2]}; }
