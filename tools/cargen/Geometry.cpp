// Monotone cubic interpolation (Fritsch-Carlson) for the modelling curves.
#include "tools/cargen/Geometry.h"

#include <algorithm>

// Fits a smooth curve through sorted points that keeps rising and falling where they do. The
// constructor takes each segment's secant, averages neighbouring secants into slopes, then shrinks
// slopes that are too steep; operator() blends the two points and slopes around t. Slopes and
// points share one index.
Curve::Curve(std::vector<std::pair<float, float>> points) : points_(std::move(points))
{
    const size_t n = points_.size();
    slopes_.assign(n, 0.0f);
    if (n < 2) return;
    std::vector<float> secant(n - 1, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) {
        const float dt = points_[i + 1].first - points_[i].first;
        secant[i] = dt > 0.0f ? (points_[i + 1].second - points_[i].second) / dt : 0.0f;
    }
    slopes_[0] = secant[0];
    slopes_[n - 1] = secant[n - 2];
    for (size_t i = 1; i + 1 < n; ++i) {
        // A local extremum or a flat stretch keeps a zero slope, so the curve
        // never overshoots its control points.
        slopes_[i] = secant[i - 1] * secant[i] <= 0.0f ? 0.0f : 0.5f * (secant[i - 1] + secant[i]);
    }
    // Goes left to right, so a point's slope may be cut twice. For (0,0), (1,1), (2,10) the
    // secants are 1 and 9 and the middle slope 5; the first segment has h = 26 and cuts it to
    // about 2.94.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (secant[i] == 0.0f) {
            slopes_[i] = 0.0f;
            slopes_[i + 1] = 0.0f;
            continue;
        }
        const float a = slopes_[i] / secant[i];
        const float b = slopes_[i + 1] / secant[i];
        const float h = a * a + b * b;
        if (h > 9.0f) {
            const float k = 3.0f / std::sqrt(h);
            slopes_[i] = k * a * secant[i];
            slopes_[i + 1] = k * b * secant[i];
        }
    }
}

float Curve::operator()(float t) const
{
    if (points_.empty()) return 0.0f;
    if (t <= points_.front().first) return points_.front().second;
    if (t >= points_.back().first) return points_.back().second;
    // Stopping at the last segment keeps i + 1 a valid index.
    size_t i = 0;
    while (i + 2 < points_.size() && t > points_[i + 1].first) ++i;
    const float t0 = points_[i].first;
    const float t1 = points_[i + 1].first;
    const float h = t1 - t0;
    if (h <= 0.0f) return points_[i + 1].second;
    const float s = (t - t0) / h;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Slopes are per unit of t, so h rescales them to the 0 to 1 range of s.
    return h00 * points_[i].second + h10 * h * slopes_[i] + h01 * points_[i + 1].second + h11 * h * slopes_[i + 1];
}
