// The rectangle is taken to clip space, cut at the near plane, and projected
// to window coordinates: a convex polygon. A row is covered from edge to edge
// when both its end points lie inside, so the covered rows are those between
// where the viewport's left and right edges enter and leave the polygon.
#include "scene/CoveredRows.h"

#include <algorithm>
#include <cmath>

namespace {

struct Clip {
    double x, y, z, w;
};

Clip Transform(const double m[16], const Clip& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * p.w, m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * p.w,
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * p.w, m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * p.w};
}

// The part of the polygon in front of the near plane (z >= -w), and off the
// eye's own plane, so that every corner left can be divided by its w.
int CutAtNearPlane(const Clip* in, int n, Clip* out)
{
    constexpr double kNearest = 1e-9;
    auto distance = [](const Clip& p) { return p.z + p.w; };
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Clip& a = in[i];
        const Clip& b = in[(i + 1) % n];
        const double da = distance(a), db = distance(b);
        if (da >= 0.0) out[count++] = a;
        if ((da >= 0.0) != (db >= 0.0)) {
            const double t = da / (da - db);
            out[count++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!(out[i].w > kNearest)) return 0;
    }
    return count;
}

// Where the vertical line at x enters and leaves the polygon, as lo..hi; false
// when it misses it.
bool ColumnSpan(const double (*corner)[2], int n, double x, double* lo, double* hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (int i = 0; i < n; ++i) {
        const double* a = corner[i];
        const double* b = corner[(i + 1) % n];
        if ((a[0] < x) == (b[0] < x) && a[0] != x) continue;
        if (a[0] == b[0]) {
            *lo = std::min({*lo, a[1], b[1]});
            *hi = std::max({*hi, a[1], b[1]});
            continue;
        }
        const double y = a[1] + (x - a[0]) / (b[0] - a[0]) * (b[1] - a[1]);
        *lo = std::min(*lo, y);
        *hi = std::max(*hi, y);
    }
    return *lo <= *hi;
}

}  // namespace

RowSpan CoveredRows(const double model[16], const double projection[16], const int viewport[4], double hx,
                    double hz)
{
    const Clip corners[4] = {{-hx, 0.0, -hz, 1.0}, {hx, 0.0, -hz, 1.0}, {hx, 0.0, hz, 1.0}, {-hx, 0.0, hz, 1.0}};
    Clip clip[4];
    for (int i = 0; i < 4; ++i) clip[i] = Transform(projection, Transform(model, corners[i]));
    Clip cut[8];
    const int n = CutAtNearPlane(clip, 4, cut);
    if (n < 3) return {};
    double window[8][2];
    for (int i = 0; i < n; ++i) {
        window[i][0] = viewport[0] + (cut[i].x / cut[i].w + 1.0) * 0.5 * viewport[2];
        window[i][1] = viewport[1] + (cut[i].y / cut[i].w + 1.0) * 0.5 * viewport[3];
    }
    // the viewport's outer edges, a pixel beyond its outermost pixel centres
    double lo0 = 0.0, hi0 = 0.0, lo1 = 0.0, hi1 = 0.0;
    constexpr double kSpare = 1.0;
    if (!ColumnSpan(window, n, viewport[0] - kSpare, &lo0, &hi0) ||
        !ColumnSpan(window, n, viewport[0] + viewport[2] + kSpare, &lo1, &hi1))
        return {};
    const double lo = std::max(lo0, lo1) + kSpare - viewport[1];
    const double hi = std::min(hi0, hi1) - kSpare - viewport[1];
    if (!(lo <= hi)) return {};
    // row r has its pixel centres at r + 0.5
    RowSpan rows;
    rows.first = static_cast<int>(std::min(static_cast<double>(viewport[3]), std::max(0.0, std::ceil(lo - 0.5))));
    rows.last = static_cast<int>(std::max(-1.0, std::min(static_cast<double>(viewport[3] - 1), std::floor(hi - 0.5))));
    return rows;
}
