// Modelling primitives: each adds its triangles, in model units, to the mesh's
// current joint. Windings are counter-clockwise seen from outside, since the
// scene draws cars with back faces culled.
#include "tools/cargen/Parts.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds textured car parts from a few measurements. The body is lofted: SectionPoint gives the
// outline at one z, BodyStations picks the z values, and AddBody joins the outlines ring to ring,
// caps the ends and measures the paint layout with the same section formula. AddCabin seats itself
// through BodySurfaceY, so it needs the BodySpec the body was built from. Wheels, tubes, lamps,
// spheres and mudguards are swept by angle instead. The mesh carries smooth and crease as state,
// so each primitive opens its smooth set before adding faces, and corner order decides which way a
// face looks.
struct P2 {
    float x = 0.0f;
    float y = 0.0f;
};

// One point of the body section at station z: beta runs from -pi (underneath)
// up the -x side, over the top (0) and down the +x side to +pi.
P2 SectionPoint(const BodySpec& spec, float z, float beta)
{
    const float w = spec.halfWidth(z);
    const float yt = spec.top(z);
    const float yb = spec.bottom(z);
    // The waist lies halfway between top and underside. Both halves of the section reach x = +-w
    // there, so they can use different exponents without a step between them.
    const float yc = 0.5f * (yt + yb);
    const float h = 0.5f * (yt - yb);
    const float s = std::sin(beta);
    const float c = std::cos(beta);
    P2 p;
    if (c >= 0.0f) {
        // An exponent of 2 makes e 1 and the half section a plain ellipse; 3 makes e 0.667, which
        // pushes the curve out towards the corners of its box.
        const float e = 2.0f / spec.nTop;
        // The narrowing is nothing at the waist, where c is 0, and grows towards the top: with
        // tumble 0.12 and c 0.5 the point comes in to 0.94 of its width.
        p.x = w * SignedPow(s, e) * (1.0f - spec.tumble * c);
        p.y = yc + h * SignedPow(c, e);
    } else {
        const float e = 2.0f / spec.nBottom;
        p.x = w * SignedPow(s, e);
        p.y = yc + h * SignedPow(c, e);
    }
    return p;
}

// Two stations may share a z and differ in arch. The faces between such a pair stand upright
// across the car.
struct Station {
    float z = 0.0f;
    int arch = -1;  // the arch that raises the underside here, -1 none
};

// Returns the stations sorted from tail to nose. Each arch replaces the plain stations within its
// radius by 11 of its own, two plain ones at its edges and nine raised ones. spec.stations must be
// at least 1, because it is a divisor.
std::vector<Station> BodyStations(const BodySpec& spec)
{
    std::vector<Station> out;
    const float length = spec.zNose - spec.zTail;
    // The test includes the edges, so a plain station that falls exactly on an arch's edge is
    // dropped and does not double the one added below.
    const auto inArch = [&spec](float z) {
        for (const ArchSpec& a : spec.arches)
            if (std::fabs(z - a.z) <= a.radius) return true;
        return false;
    };
    for (int i = 0; i <= spec.stations; ++i) {
        // g mixes an even spacing with a cosine one and still runs from 0 to 1. At f = 0.25 it
        // gives 0.1625 + 0.0513 = 0.214, so the first quarter of the stations covers about 21% of
        // the length.
        const float f = static_cast<float>(i) / static_cast<float>(spec.stations);
        // Denser towards the ends, where the plan view curves most.
        const float g = 0.65f * f + 0.35f * (0.5f - 0.5f * std::cos(kPi * f));
        const float z = spec.zTail + g * length;
        if (!inArch(z)) out.push_back(Station{z, -1});
    }
    constexpr int kArchSteps = 8;
    for (size_t a = 0; a < spec.arches.size(); ++a) {
        const ArchSpec& arch = spec.arches[a];
        out.push_back(Station{arch.z - arch.radius, -1});
        for (int k = 0; k <= kArchSteps; ++k) {
            // Equal angles round the semicircle rather than equal steps in z, because the arch is
            // steepest at its edges. With radius 0.4 the first step is 0.03 long and the one next
            // to the middle 0.15. k = 0 and k = 8 land on the same z as the plain edge stations.
            const float z = arch.z - arch.radius * std::cos(kPi * static_cast<float>(k) / kArchSteps);
            out.push_back(Station{z, static_cast<int>(a)});
        }
        out.push_back(Station{arch.z + arch.radius, -1});
    }
    // Stable: at an arch's edge the plain station comes first going in and
    // last coming out (the order they were added in), which makes the arch's
    // upright walls.
    std::stable_sort(out.begin(), out.end(), [](const Station& l, const Station& r) { return l.z < r.z; });
    return out;
}

// Upper half of the arch circle: with radius 0.4 and z 0.24 from the centre it is 0.32 above
// yCentre. At the edge, or where rounding takes r2 below zero, it is yCentre itself, so the root
// never sees a negative number.
float ArchHeight(const ArchSpec& a, float z)
{
    const float d = z - a.z;
    const float r2 = a.radius * a.radius - d * d;
    return a.yCentre + (r2 > 0.0f ? std::sqrt(r2) : 0.0f);
}

}  // namespace

// Walks the +x half of the section from the top centre down to the waist and interpolates where it
// first reaches |x|. Both sides are alike, so the sign of x is dropped. Wheel arches are not
// considered.
float BodySurfaceY(const BodySpec& spec, float x, float z)
{
    const float ax = std::fabs(x);
    constexpr int kSteps = 64;
    P2 prev = SectionPoint(spec, z, 0.0f);
    for (int k = 1; k <= kSteps; ++k) {
        const P2 p = SectionPoint(spec, z, 0.5f * kPi * static_cast<float>(k) / kSteps);
        if (p.x >= ax) {
            // With ax 0.5 between 0.48 and 0.52, f is 0.5. The test on p.x avoids 0 / 0 where the
            // section has no width.
            const float f = p.x > prev.x ? (ax - prev.x) / (p.x - prev.x) : 0.0f;
            return prev.y + f * (p.y - prev.y);
        }
        prev = p;
    }
    // x lies beyond the body's half width here, so the last sample, at about waist height, is the
    // answer.
    return prev.y;
}

// Lofts in three stages that depend on each other: rings of corners first, then the skin and end
// caps from those rings, then the layout from a finer section. The nose must lie ahead of the
// tail, as length divides the texture and gap positions.
BodyPaintLayout AddBody(CarMesh& mesh, const BodySpec& spec)
{
    const int m = spec.around;
    const float length = spec.zNose - spec.zTail;
    const std::vector<Station> stations = BodyStations(spec);

    // m + 1 angles for m strips: the first and last both lie underneath, but carry texture
    // positions 0 and 1, so the seam cannot share one corner.
    std::vector<float> beta(m + 1);
    for (int j = 0; j <= m; ++j) beta[j] = -kPi + 2.0f * kPi * static_cast<float>(j) / static_cast<float>(m);

    struct Ring {
        std::vector<Corner> c;
    };
    std::vector<Ring> rings;
    for (const Station& st : stations) {
        std::vector<P2> pts(m + 1);
        for (int j = 0; j <= m; ++j) pts[j] = SectionPoint(spec, st.z, beta[j]);
        // Texture runs by arc length around the unclamped section.
        std::vector<float> t(m + 1, 0.0f);
        for (int j = 1; j <= m; ++j) t[j] = t[j - 1] + std::hypot(pts[j].x - pts[j - 1].x, pts[j].y - pts[j - 1].y);
        const float total = t[m] > 0.0f ? t[m] : 1.0f;
        const float s = (st.z - spec.zTail) / length;
        Ring ring;
        for (int j = 0; j <= m; ++j) {
            float y = pts[j].y;
            if (st.arch >= 0) {
                // The arch lifts whatever lies below it, across the full width, and leaves higher
                // points alone. It stops 0.06 under the upper surface: with the top at 0.9, an
                // arch height of 0.95 is held to 0.84.
                const float limit = spec.top(st.z) - 0.06f;
                y = std::max(y, std::min(limit, ArchHeight(spec.arches[st.arch], st.z)));
            }
            ring.c.push_back(C(V(pts[j].x, y, st.z), Region::Body.U(s), Region::Body.V(t[j] / total)));
        }
        rings.push_back(ring);
    }

    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 42.0f;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int j = 0; j < m; ++j) {
            // i + 1 lies towards the nose and j + 1 further round the section, up the -x side
            // first. That order makes the faces look outward; swapping either direction would turn
            // the body inside out.
            mesh.Quad(rings[i].c[j], rings[i + 1].c[j], rings[i + 1].c[j + 1], rings[i].c[j + 1]);
        }
    }

    // End caps: flat fascias with the grille and lights, mapped straight on.
    const auto cap = [&](const Ring& ring, const Rect& region, bool front) {
        mesh.smooth = mesh.NewSmoothSet();
        float w = 0.0f, lo = 1e9f, hi = -1e9f;
        Vec3 centre;
        // Corner m repeats corner 0, so it is left out; counting it would pull the centre towards
        // the seam.
        for (int j = 0; j < m; ++j) {
            w = std::max(w, std::fabs(ring.c[j].p.x));
            lo = std::min(lo, ring.c[j].p.y);
            hi = std::max(hi, ring.c[j].p.y);
            centre = centre + ring.c[j].p * (1.0f / static_cast<float>(m));
        }
        // The floor of 1e-3 on width and height keeps the divisions finite when the body closes to
        // a point or a line at this end.
        const auto mapped = [&](Vec3 p) {
            const float u = 0.5f + 0.5f * (front ? -p.x : p.x) / std::max(w, 1e-3f);
            return C(p, region.U(u), region.V((p.y - lo) / std::max(hi - lo, 1e-3f)));
        };
        for (int j = 0; j < m; ++j) {
            // The section runs up the -x side first: clockwise seen from the nose.
            if (front) mesh.Tri(mapped(centre), mapped(ring.c[j + 1].p), mapped(ring.c[j].p));
            else mesh.Tri(mapped(centre), mapped(ring.c[j].p), mapped(ring.c[j + 1].p));
        }
    };
    // The stations are sorted by z, so the last ring is the nose and the first the tail.
    cap(rings.back(), Region::FrontFascia, true);
    cap(rings.front(), Region::RearFascia, false);

    // The painter's view of the mapping, read off the middle section.
    BodyPaintLayout layout;
    const float zMid = spec.zTail + 0.5f * length;
    std::vector<P2> pts(m * 4 + 1);
    // Four times the skin's resolution, so the paint lines are placed more finely than the body's
    // own strips. n / 4 is then exactly the waist on the -x side and n / 2 the top centre.
    const int n = m * 4;
    for (int j = 0; j <= n; ++j) pts[j] = SectionPoint(spec, zMid, -kPi + 2.0f * kPi * static_cast<float>(j) / n);
    std::vector<float> t(n + 1, 0.0f);
    for (int j = 1; j <= n; ++j) t[j] = t[j - 1] + std::hypot(pts[j].x - pts[j - 1].x, pts[j].y - pts[j - 1].y);
    layout.loopLength = t[n];
    layout.length = length;
    bool belt = false, shoulder = false, rocker = false;
    // Climbs from the waist to the top on the -x side. The outward normal tips from level to
    // straight up, and the first segment past each threshold sets the line; 0.7 is a slope of
    // about 45 degrees. If no segment passes, the layout keeps its initial value.
    for (int j = n / 4; j < n / 2; ++j) {
        const float dx = pts[j + 1].x - pts[j].x;
        const float dy = pts[j + 1].y - pts[j].y;
        const float up = dx / std::max(std::hypot(dx, dy), 1e-6f);  // y of the outward normal
        if (!belt && up > 0.25f) { layout.tBelt = t[j] / t[n]; belt = true; }
        if (!shoulder && up > 0.7f) { layout.tShoulder = t[j] / t[n]; shoulder = true; }
    }
    // Goes down from the waist to the underside, where the normal turns downward, and takes the
    // first segment that faces mostly down.
    for (int j = n / 4; j > 0; --j) {
        const float dx = pts[j].x - pts[j - 1].x;
        const float dy = pts[j].y - pts[j - 1].y;
        const float up = dx / std::max(std::hypot(dx, dy), 1e-6f);
        if (!rocker && up < -0.7f) { layout.tRocker = t[j] / t[n]; rocker = true; }
    }
    // Gaps become the same fraction of the length that the rings use for their texture: from -2.2
    // to 2.2, a gap at z = 0.44 lands at 2.64 / 4.4 = 0.6.
    for (float z : spec.doorGapZ) layout.gapS.push_back((z - spec.zTail) / length);
    for (float z : spec.deckGapZ) layout.deckGapS.push_back((z - spec.zTail) / length);
    return layout;
}

// Builds one ring of seven points per station and joins neighbours, with bands[k] covering the gap
// between stations k and k + 1; bands needs at least one entry fewer than stations. Nothing closes
// the first and last rings, so a cabin shuts at its ends by collapsing them onto the body.
void AddCabin(CarMesh& mesh, const BodySpec& body, const CabinSpec& cabin)
{
    // Section, -x to +x: base, roof edge, roof shoulder, centre, and back down.
    const size_t count = cabin.stations.size();
    std::vector<std::vector<Vec3>> rings(count);
    float roofZ0 = 1e9f, roofZ1 = -1e9f;
    // The roof picture is stretched over the roof bands alone, without the windscreen and rear
    // window. If there are none, these limits stay at their start values and are not read.
    for (size_t k = 0; k + 1 < count; ++k) {
        if (!cabin.bands[k].glassTop) {
            roofZ0 = std::min(roofZ0, std::min(cabin.stations[k].z, cabin.stations[k + 1].z));
            roofZ1 = std::max(roofZ1, std::max(cabin.stations[k].z, cabin.stations[k + 1].z));
        }
    }
    for (size_t k = 0; k < count; ++k) {
        const CabinStation& st = cabin.stations[k];
        const float wb = body.halfWidth(st.z) * cabin.baseFactor;
        // Sunk 0.02 into the body, so no gap shows where the cabin's straight base edges meet the
        // curved surface.
        const float yb = BodySurfaceY(body, wb, st.z) - 0.02f;
        // A station whose yTop is at or below the base becomes flat: with yb 0.9 and yTop 0.8, top
        // is 0.9, the roof edge takes the base width and the crown shrinks to 0. The crown's limit
        // also keeps a low roof's edge from dropping below the base.
        const float top = std::max(st.yTop, yb);
        const float wr = top > yb + 0.01f ? st.halfWidthTop : wb;
        const float crown = std::min(cabin.crown, top - yb);
        const Vec3 base = V(wb, yb, st.z);
        const Vec3 edge = V(wr, top - crown, st.z);
        const Vec3 mid = V(0.55f * wr, top - 0.3f * crown, st.z);
        const Vec3 centre = V(0.0f, top, st.z);
        rings[k] = {V(-base.x, base.y, base.z), V(-edge.x, edge.y, edge.z), V(-mid.x, mid.y, mid.z), centre, mid, edge, base};
    }
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 28.0f;
    // Stations may be listed nose first or tail first; the winding follows.
    const bool backwards = count > 1 && cabin.stations[1].z < cabin.stations[0].z;
    // Swapping the second and fourth corners reverses the winding. The direction is judged from
    // the first two stations, so the list must keep running one way.
    const auto quad = [&](const Corner& p, const Corner& q, const Corner& r, const Corner& s) {
        if (backwards) mesh.Quad(p, s, r, q);
        else mesh.Quad(p, q, r, s);
    };
    for (size_t k = 0; k + 1 < count; ++k) {
        const CabinBand& band = cabin.bands[k];
        const std::vector<Vec3>& a = rings[k];
        const std::vector<Vec3>& b = rings[k + 1];
        // Top: from one roof edge (1) to the other (5).
        for (int j = 1; j < 5; ++j) {
            // u is measured against the roof edge of the point's own ring, so the picture follows
            // the roof as it narrows and its borders stay on the edges.
            const auto uv = [&](Vec3 p, int side) {
                const std::vector<Vec3>& r = side == 0 ? a : b;
                const float w = std::max(std::fabs(r[1].x), 1e-3f);
                const float u = 0.5f + 0.5f * p.x / w;
                if (band.glassTop) return C(p, Region::Glass.U(u), Region::Glass.V(side == 0 ? 0.0f : 1.0f));
                const float v = (p.z - roofZ0) / std::max(roofZ1 - roofZ0, 1e-3f);
                return C(p, Region::Roof.U(u), Region::Roof.V(1.0f - v));
            };
            quad(uv(a[j], 0), uv(b[j], 1), uv(b[j + 1], 1), uv(a[j + 1], 0));
        }
        // Sides: base (0) to roof edge (1) on -x, roof edge (5) to base (6) on +x.
        const Rect& side = band.glassSide ? Region::SideGlass : Region::Panel;
        const auto sv = [&](Vec3 p, float along, float up) { return C(p, side.U(along), side.V(1.0f - up)); };
        quad(sv(a[0], 1.0f, 0.0f), sv(b[0], 0.0f, 0.0f), sv(b[1], 0.0f, 1.0f), sv(a[1], 1.0f, 1.0f));
        quad(sv(a[5], 0.0f, 1.0f), sv(b[5], 1.0f, 1.0f), sv(b[6], 1.0f, 0.0f), sv(a[6], 0.0f, 0.0f));
    }
}

// Spins a profile about the x axis through c to make the tyre, then fills the hole with a rim on
// +x and a flat cover on -x. rimRadius must be smaller than radius, because the sidewall mapping
// divides by their difference.
void AddWheel(CarMesh& mesh, Vec3 c, const WheelSpec& spec)
{
    const float r = spec.radius;
    const float w = spec.halfWidth;
    const float rr = spec.rimRadius;
    // Radius of the rounded shoulder, limited by both tread width and sidewall height. A radius of
    // 0.34, half width 0.12 and rim of 0.22 give min(0.036, 0.03) = 0.03.
    const float rs = std::min(0.3f * w, 0.25f * (r - rr));
    // Profile (radius, axial offset) from the outer rim edge over the tread
    // to the inner rim edge; true marks a tread segment.
    struct Prof {
        float rad = 0.0f;
        float ax = 0.0f;
        bool tread = false;
    };
    // The sidewall bulges to the full half width between rim and shoulder, while the rim edge sits
    // at 0.86 of it. 0.7071 places a point halfway round the shoulder's quarter circle.
    std::vector<Prof> prof = {
        {rr, 0.86f * w, false},
        {rr + 0.5f * (r - rr), w, false},
        {r - rs, w, false},
        {r - rs + rs * 0.7071f, w - rs + rs * 0.7071f, true},
        {r, w - rs, true},
        {r, -(w - rs), true},
        {r - rs + rs * 0.7071f, -(w - rs + rs * 0.7071f), false},
        {r - rs, -w, false},
        {rr + 0.5f * (r - rr), -w, false},
        {rr, -0.86f * w, false},
    };
    const int n = spec.segments;
    // i = 0 is the top of the wheel and the angle grows towards +z. The winding of the tyre, rim
    // and cover below depends on this direction.
    const auto at = [&](float rad, float ax, int i) {
        const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        return V(c.x + ax, c.y + rad * std::cos(phi), c.z + rad * std::sin(phi));
    };
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 50.0f;
    for (size_t k = 0; k + 1 < prof.size(); ++k) {
        const bool tread = prof[k].tread && prof[k + 1].tread;
        for (int i = 0; i < n; ++i) {
            const float u0 = static_cast<float>(i) / n;
            const float u1 = static_cast<float>(i + 1) / n;
            const auto corner = [&](size_t pk, int pi, float u) {
                const Vec3 p = at(prof[pk].rad, prof[pk].ax, pi);
                if (tread) return C(p, Region::Tread.U(u), Region::Tread.V(pk == k ? 0.0f : 1.0f));
                const float v = (prof[pk].rad - rr) / (r - rr);
                return C(p, Region::Sidewall.U(u), Region::Sidewall.V(v));
            };
            mesh.Quad(corner(k, i, u0), corner(k + 1, i, u0), corner(k + 1, i + 1, u1), corner(k, i + 1, u1));
        }
    }
    // Rim: a shallow dish facing +x, its spokes painted on.
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 30.0f;
    // Projected flat along the axle, so the painted spokes stay straight although the dish has
    // depth. The rim's outer edge touches the borders of the region.
    const auto rim = [&](float rad, float ax, int i) {
        const Vec3 p = at(rad, ax, i);
        return C(p, Region::Rim.U(0.5f + 0.5f * (p.z - c.z) / rr), Region::Rim.V(0.5f - 0.5f * (p.y - c.y) / rr));
    };
    // The dish goes in from 0.86 to 0.72 of the half width and comes back out to 0.8 at the hub.
    const Corner hub = rim(0.0f, 0.8f * w, 0);
    for (int i = 0; i < n; ++i) {
        mesh.Quad(rim(rr, 0.86f * w, i), rim(rr, 0.86f * w, i + 1), rim(0.7f * rr, 0.72f * w, i + 1), rim(0.7f * rr, 0.72f * w, i));
        mesh.Tri(hub, rim(0.7f * rr, 0.72f * w, i), rim(0.7f * rr, 0.72f * w, i + 1));
    }
    // Inner cover, facing -x.
    const Corner back = C(V(c.x - 0.86f * w, c.y, c.z), Region::Under.U(0.5f), Region::Under.V(0.5f));
    for (int i = 0; i < n; ++i) {
        mesh.Tri(back, C(at(rr, -0.86f * w, i + 1), Region::Under.U(0.9f), Region::Under.V(0.9f)),
                 C(at(rr, -0.86f * w, i), Region::Under.U(0.1f), Region::Under.V(0.1f)));
    }
}

void AddBox(CarMesh& mesh, Vec3 lo, Vec3 hi, const Rect& region) { AddBox(mesh, lo, hi, region, region); }

// lo must be below hi on each axis; a swapped pair would turn faces inward.
void AddBox(CarMesh& mesh, Vec3 lo, Vec3 hi, const Rect& sides, const Rect& top)
{
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 40.0f;
    // a and b take the region's V = 1 edge. On the four upright faces that is the lower edge; on
    // the top face it is the one towards +z.
    const auto q = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Rect& r) {
        mesh.Quad(C(a, r.U(0), r.V(1)), C(b, r.U(1), r.V(1)), C(c, r.U(1), r.V(0)), C(d, r.U(0), r.V(0)));
    };
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    q(V(x0, y1, z1), V(x1, y1, z1), V(x1, y1, z0), V(x0, y1, z0), top);    // +y
    q(V(x0, y0, z0), V(x1, y0, z0), V(x1, y0, z1), V(x0, y0, z1), sides);  // -y
    q(V(x1, y0, z1), V(x1, y0, z0), V(x1, y1, z0), V(x1, y1, z1), sides);  // +x
    q(V(x0, y0, z0), V(x0, y0, z1), V(x0, y1, z1), V(x0, y1, z0), sides);  // -x
    q(V(x0, y0, z1), V(x1, y0, z1), V(x1, y1, z1), V(x0, y1, z1), sides);  // +z
    q(V(x1, y0, z0), V(x0, y0, z0), V(x0, y1, z0), V(x1, y1, z0), sides);  // -z
}

namespace {

// A right-handed frame (e1, e2, d) around the axis a -> b.
void Frame(Vec3 a, Vec3 b, Vec3* e1, Vec3* e2, Vec3* d)
{
    *d = Normalized(b - a);
    // The reference must not run along the axis, or the cross product shrinks to nothing and e1
    // has no direction. Near-vertical axes therefore use x in place of y. The points a and b must
    // differ.
    const Vec3 ref = std::fabs(d->y) < 0.9f ? V(0.0f, 1.0f, 0.0f) : V(1.0f, 0.0f, 0.0f);
    *e1 = Normalized(Cross(ref, *d));
    *e2 = Cross(*d, *e1);
}

}  // namespace

// V runs from 0 at a to 1 at b. Without caps the ends stay open, and with back faces culled one
// sees through them.
void AddTube(CarMesh& mesh, Vec3 a, Vec3 b, float radius, int sides, const Rect& region, bool caps)
{
    Vec3 e1, e2, d;
    Frame(a, b, &e1, &e2, &d);
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 65.0f;
    const auto ring = [&](Vec3 o, int i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        return o + e1 * (radius * std::cos(t)) + e2 * (radius * std::sin(t));
    };
    for (int i = 0; i < sides; ++i) {
        const float u0 = static_cast<float>(i) / sides;
        const float u1 = static_cast<float>(i + 1) / sides;
        mesh.Quad(C(ring(a, i), region.U(u0), region.V(0)), C(ring(a, i + 1), region.U(u1), region.V(0)),
                  C(ring(b, i + 1), region.U(u1), region.V(1)), C(ring(b, i), region.U(u0), region.V(1)));
    }
    if (!caps) return;
    mesh.smooth = mesh.NewSmoothSet();
    // The cap at a takes its rim corners in reverse order, as it faces away from b.
    for (int i = 0; i < sides; ++i) {
        mesh.Tri(C(b, region.U(0.5f), region.V(0.5f)), C(ring(b, i), region.U(0), region.V(0)), C(ring(b, i + 1), region.U(1), region.V(0)));
        mesh.Tri(C(a, region.U(0.5f), region.V(0.5f)), C(ring(a, i + 1), region.U(1), region.V(1)), C(ring(a, i), region.U(0), region.V(1)));
    }
}

// The end at a stays open and belongs inside another part. Frame gives the same axes here as in
// AddTube, so the lens edge meets the end of the tube without a gap.
void AddLamp(CarMesh& mesh, Vec3 a, Vec3 b, float radius, int sides, const Rect& body, const Rect& lens)
{
    AddTube(mesh, a, b, radius, sides, body, false);
    Vec3 e1, e2, d;
    Frame(a, b, &e1, &e2, &d);
    mesh.smooth = mesh.NewSmoothSet();
    const auto ring = [&](int i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        return C(b + e1 * (radius * std::cos(t)) + e2 * (radius * std::sin(t)), lens.U(0.5f + 0.5f * std::cos(t)), lens.V(0.5f + 0.5f * std::sin(t)));
    };
    // A slightly domed lens.
    const Corner centre = C(b + d * (0.3f * radius), lens.U(0.5f), lens.V(0.5f));
    for (int i = 0; i < sides; ++i) mesh.Tri(centre, ring(i), ring(i + 1));
}

// An ellipsoid, as each axis has its own radius. At the poles a whole row of corners falls on one
// point, so the quads there have one side of no length.
void AddSphere(CarMesh& mesh, Vec3 c, Vec3 radii, int rings, int segments, const Rect& region)
{
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 80.0f;
    const auto at = [&](int i, int j) {
        const float lat = -0.5f * kPi + kPi * static_cast<float>(i) / rings;
        // Starting at -pi puts the texture's seam at -z and its middle at +z.
        const float lon = -kPi + 2.0f * kPi * static_cast<float>(j) / segments;
        const Vec3 p = V(radii.x * std::cos(lat) * std::sin(lon), radii.y * std::sin(lat), radii.z * std::cos(lat) * std::cos(lon));
        return C(c + p, region.U(static_cast<float>(j) / segments), region.V(1.0f - static_cast<float>(i) / rings));
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) mesh.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
}

// a1 must be greater than a0, since the winding assumes that k climbs with the angle; the other
// way round, both skins would face the wrong side.
void AddMudguard(CarMesh& mesh, Vec3 c, float radius, float width, float a0, float a1, const Rect& region)
{
    constexpr int kSteps = 12;
    const float xs[5] = {-1.0f, -0.75f, 0.0f, 0.75f, 1.0f};
    // Shapes the guard across its width: with radius 0.4 the edges drop to 0.34 and the middle
    // rises to 0.425. The underside repeats this shape 0.03 closer to the wheel.
    const float lift[5] = {-0.06f, 0.0f, 0.025f, 0.0f, -0.06f};
    mesh.smooth = mesh.NewSmoothSet();
    mesh.crease = 60.0f;
    const auto at = [&](int k, int j, float inset) {
        const float a = a0 + (a1 - a0) * static_cast<float>(k) / kSteps;
        const Vec3 radial = V(0.0f, std::sin(a), std::cos(a));
        const float rad = radius + lift[j] - inset;
        return C(V(c.x + xs[j] * 0.5f * width, c.y + radial.y * rad, c.z + radial.z * rad), region.U(0.25f * j), region.V(static_cast<float>(k) / kSteps));
    };
    for (int k = 0; k < kSteps; ++k) {
        for (int j = 0; j < 4; ++j) {
            mesh.Quad(at(k, j, 0.0f), at(k, j + 1, 0.0f), at(k + 1, j + 1, 0.0f), at(k + 1, j, 0.0f));
            // Underside, wound the other way.
            mesh.Quad(at(k, j, 0.03f), at(k + 1, j, 0.03f), at(k + 1, j + 1, 0.03f), at(k, j + 1, 0.03f));
        }
    }
}
