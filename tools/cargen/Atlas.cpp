// Paints one atlas: every region filled from the paint's colours and livery,
// procedurally per pixel so that all paints of a type agree to the pixel on
// where each part lies.
#include "tools/cargen/Atlas.h"

#include <algorithm>
#include <cmath>

namespace {

// Computes the colour of each atlas texel from one paint and one body layout. PaintAtlas walks the
// pixels, and Painter::At finds the region holding a pixel, turns its position into fractions from
// 0 to 1 and passes them to that region's function. Those functions work in layers, so a later
// assignment covers an earlier one and an early return skips the layers after it. Nothing is
// carried from one pixel to the next. Colours stay floats that may pass 1 until Byte clamps them.
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
// Eased step from 0 at e0 to 1 at e1; the two must differ, since their distance is the divisor.
// Halfway gives 0.5, a quarter of the way about 0.16.
float Smooth(float e0, float e1, float v)
{
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// t is not clamped here, so callers keep it within 0 to 1 to stay between the two colours.
Rgb Mix(Rgb a, Rgb b, float t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float s) { return Rgb{a.r * s, a.g * s, a.b * s}; }
Rgb Grey(float v) { return Rgb{v, v, v}; }

const Rgb kTrim{0.09f, 0.09f, 0.10f};
const Rgb kWhite{0.95f, 0.95f, 0.93f};

// 3 x 5 digits, one row of three bits per line, top line first.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// True where the number is inked; x, y in [-1, 1] across the roundel, y up.
bool NumberInk(int number, float x, float y)
{
    // The last two digits are drawn, so 107 would show as 07. The number must not be negative,
    // because the remainders index kDigits.
    const int tens = (number / 10) % 10;
    const int ones = number % 10;
    const int count = number >= 10 ? 2 : 1;
    const float cellW = 0.16f;
    const float cellH = 0.18f;
    // Digits are three cells wide with one empty cell between them: 21 takes 7 cells, 1.12 wide,
    // starting at x = -0.56; a single digit takes 0.48 and starts at -0.24.
    const float totalW = count * 3 * cellW + (count - 1) * cellW;
    const float left = -totalW * 0.5f;
    const float top = 2.5f * cellH;
    for (int d = 0; d < count; ++d) {
        const int digit = count == 2 ? (d == 0 ? tens : ones) : ones;
        const float dx = x - (left + d * 4 * cellW);
        const float dy = top - y;
        // floor, not a plain cast: a cast rounds -0.5 to 0 and would draw a digit's first column
        // twice as wide.
        const int col = static_cast<int>(std::floor(dx / cellW));
        const int row = static_cast<int>(std::floor(dy / cellH));
        if (col < 0 || col > 2 || row < 0 || row > 4) continue;
        // The leftmost column is bit 2, hence the reversed shift. Row value 1 inks the right
        // column alone, 7 all three.
        if ((kDigits[digit][row] >> (2 - col)) & 1) return true;
    }
    return false;
}

// A white roundel with the number in black; dx, dy in model units from its centre.
bool Roundel(int number, float dx, float dy, float radius, Rgb* out)
{
    // Distance as a share of the radius; out is written only when the point lies within the disc.
    // The factor 1.1 on the digits shrinks them, so even the corners of a two-digit number stay at
    // about 0.65, clear of the dark ring that begins at 0.9.
    const float r = std::sqrt(dx * dx + dy * dy) / radius;
    if (r > 1.0f) return false;
    *out = r > 0.9f ? kTrim : (NumberInk(number, dx / radius * 1.1f, dy / radius * 1.1f) ? kTrim : kWhite);
    return true;
}

// Holds references, so the paint and the layout must outlive it.
struct Painter {
    const Paint& paint;
    const BodyPaintLayout& layout;

    // s runs from tail (0) to nose (1); t goes once around the section, with 0 and 1 meeting
    // underneath. The layers are livery, roundels, gaps, sill and shading, gloss, then lamps,
    // which come last so that no shading dulls them.
    Rgb BodyAt(float s, float t) const
    {
        const float tm = std::min(t, 1.0f - t);  // both sides alike: 0 underneath, 0.5 on top
        // Fractions times these lengths give model units, so stripes, gaps and roundels keep their
        // size on cars of any length or girth.
        const float lengthWorld = layout.length;
        const float aroundWorld = layout.loopLength;
        Rgb c = paint.body;
        const bool side = tm > layout.tRocker && tm < layout.tShoulder;
        switch (paint.livery) {
        case Livery::TwoTone:
            // With the default belt of 0.30 the accent fills everything below 0.27, and the pale
            // line then covers its edge from 0.264 to 0.276.
            if (tm < layout.tBelt - 0.03f) c = paint.accent;
            if (std::fabs(tm - (layout.tBelt - 0.03f)) < 0.006f) c = Grey(0.85f);
            break;
        case Livery::SideStripe:
            if (std::fabs(tm - (layout.tBelt - 0.035f)) < 0.014f) c = paint.accent;
            break;
        case Livery::Courier:
            if (tm > layout.tRocker + 0.03f && tm < layout.tBelt - 0.02f) c = paint.accent;
            break;
        case Livery::CentreStripes:
        case Livery::RaceNumber: {
            // Two stripes on each side of the centre line, a broad one and a thin outer one.
            // RaceNumber shares them and gets its roundels afterwards, on top.
            const float off = std::fabs(t - 0.5f) * aroundWorld;
            if ((off > 0.05f && off < 0.16f) || (off > 0.2f && off < 0.24f)) c = paint.accent;
            break;
        }
        case Livery::Plain:
            break;
        }
        if (paint.livery == Livery::RaceNumber) {
            Rgb roundel;
            const float sideMid = 0.5f * (layout.tRocker + layout.tBelt);
            // On a side the number stands upright (tm grows upwards) and reads
            // from tail to nose on the -x side, from nose to tail on the +x side.
            const float along = (s - layout.numberS) * lengthWorld;
            const float up = (tm - sideMid) * aroundWorld;
            // The offset changes sign between the sides because they are seen from opposite
            // directions; without this one side would show mirrored digits. The side test keeps
            // the roundel off the sill and the deck.
            if (side && Roundel(paint.number, t < 0.5f ? along : -along, up, layout.numberRadius, &roundel)) c = roundel;
            // On the bonnet it reads with the nose up the screen, +x to the left.
            const float across = (0.5f - t) * aroundWorld;
            const float ahead = (s - layout.bonnetNumberS) * lengthWorld;
            if (Roundel(paint.number, across, ahead, 0.2f, &roundel)) c = roundel;
        }

        // Panel gaps: a dark hairline.
        for (float g : layout.gapS) {
            // The hairline is 0.024 units wide. At a length of 4.4 a texel spans 4.4 / 253, about
            // 0.017, so a gap always catches at least one column; a much thinner line could
            // vanish.
            if (side && tm > layout.tRocker + 0.01f && tm < layout.tShoulder - 0.015f &&
                std::fabs((s - g) * lengthWorld) < 0.012f)
                c = Scale(c, 0.45f);
        }
        for (float g : layout.deckGapS) {
            // Starts slightly below the point where the side gaps stop (0.02 against 0.015 under
            // the shoulder), so gaps at the same s join without a break.
            if (tm > layout.tShoulder - 0.02f && std::fabs((s - g) * lengthWorld) < 0.012f) c = Scale(c, 0.45f);
        }

        // Sills darker, a glossy highlight along the shoulder.
        if (tm < layout.tRocker) c = Mix(c, kTrim, 0.55f);
        // Brightness climbs from 0.72 underneath to full at 0.06 above the sill line.
        const float shade = 0.72f + 0.28f * Smooth(0.0f, layout.tRocker + 0.06f, tm);
        c = Scale(c, shade);
        // A bell curve centred just under the shoulder: 22% white at its peak, about 8% at 0.02 to
        // either side.
        const float gloss = std::exp(-std::pow((tm - (layout.tShoulder - 0.015f)) / 0.02f, 2.0f));
        c = Mix(c, kWhite, 0.22f * gloss);

        // Lights over the ends of the deck, where a camera from above sees them.
        const float lightBand = std::fabs(tm - (layout.tShoulder - 0.005f));
        const float cornerOff = (0.5f - tm) * aroundWorld;  // distance in from the deck centre line
        // The distance from the centre line keeps the two lamps apart on a body with a short loop,
        // where the band alone would reach further in.
        if (s > layout.headLightS && lightBand < 0.035f && cornerOff > 0.22f) {
            // The divisor cannot be zero: s is at most 1 and already greater than headLightS.
            const float inner = (s - layout.headLightS) / (1.0f - layout.headLightS);
            c = Mix(Rgb{0.85f, 0.85f, 0.8f}, Rgb{1.0f, 0.98f, 0.88f}, inner);
        }
        if (s < layout.tailLightS && lightBand < 0.04f && cornerOff > 0.2f) c = Rgb{0.78f, 0.06f, 0.05f};
        return c;
    }

    // A gradient along v with one diagonal streak centred on 0.8u + 0.6v = 0.7, which passes
    // through the middle. The streak fades linearly to nothing at a distance of 0.08.
    Rgb GlassAt(float u, float v) const
    {
        Rgb c = Mix(Rgb{0.10f, 0.13f, 0.18f}, Rgb{0.30f, 0.37f, 0.46f}, v);
        const float streak = std::fabs(u * 0.8f + v * 0.6f - 0.7f);
        if (streak < 0.08f) c = Mix(c, Rgb{0.75f, 0.82f, 0.9f}, 0.45f * (1.0f - streak / 0.08f));
        return c;
    }

    // Nested frames measured from the nearest edge: body colour, a thin dark seal, then glass.
    // Scaling v by 0.7 leaves out the palest end of the gradient.
    Rgb SideGlassAt(float u, float v) const
    {
        const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
        if (edge < 0.06f) return paint.body;
        if (edge < 0.1f) return kTrim;
        return GlassAt(u, v * 0.7f);
    }

    Rgb RoofAt(float u, float v) const
    {
        Rgb c = paint.roof;
        if (paint.livery == Livery::CentreStripes || paint.livery == Livery::RaceNumber) {
            const float off = std::fabs(u - 0.5f);
            if ((off > 0.045f && off < 0.145f) || (off > 0.18f && off < 0.215f)) c = paint.accent;
        }
        const float edge = std::min(u, 1.0f - u);
        // Darkens towards the long edges and brightens the front, up to a factor of 1.06. Roof
        // signs return their own colours below and so escape this shading.
        c = Scale(c, 0.82f + 0.18f * Smooth(0.0f, 0.25f, edge) + 0.06f * (1.0f - v));
        // v runs from the front of the roof to its back.
        const float across = std::fabs(u - 0.5f);
        // The roof region has 29 texel steps along v, so this bar is three rows deep. Much
        // narrower limits could miss every row.
        if (paint.roofSign == RoofSign::LightBar && v > 0.1f && v < 0.2f && across < 0.34f) {
            if (across < 0.04f) return kTrim;
            return u < 0.5f ? Rgb{0.95f, 0.1f, 0.1f} : Rgb{0.15f, 0.35f, 1.0f};
        }
        // The sign covers four rows and its lit face the middle two, which leaves a dark frame one
        // row thick.
        if (paint.roofSign == RoofSign::TaxiSign && v > 0.08f && v < 0.22f && across < 0.2f) {
            if (v > 0.11f && v < 0.19f && across < 0.17f) return Rgb{1.0f, 0.93f, 0.55f};
            return kTrim;
        }
        return c;
    }

    // Courier gets a broad and a narrow band, TwoTone a pale line at the low-v edge like the one
    // at the waist.
    Rgb PanelAt(float u, float v) const
    {
        Rgb c = paint.body;
        if (paint.livery == Livery::Courier) {
            if (v > 0.28f && v < 0.62f) c = paint.accent;
            if (v > 0.66f && v < 0.72f) c = paint.accent;
        }
        if (paint.livery == Livery::TwoTone && v < 0.08f) c = Grey(0.85f);
        return Scale(c, 0.92f + 0.08f * v);
    }

    // Mirrored about the centre through x. The first part that matches returns, so the order
    // decides which one wins.
    Rgb FrontFasciaAt(float u, float v) const
    {
        Rgb c = Scale(paint.body, 0.9f);
        if (v < 0.22f) return kTrim;
        const float x = std::fabs(u - 0.5f) * 2.0f;  // 0 centre, 1 edge
        if (x < 0.38f && v > 0.25f && v < 0.58f) {
            // Slats repeat every 1/24 of the height, bright for the first 45% of each step.
            const bool bar = std::fmod(v * 24.0f, 1.0f) < 0.45f;
            return bar ? Grey(0.32f) : Grey(0.05f);
        }
        if (layout.roundLights) {
            // x counts twice as fast as u, so a radius of 0.2 is about 6 texels in both directions
            // of this 64 x 32 region and the lamp comes out round.
            const float dx = (x - 0.68f) / 0.2f;
            const float dy = (v - 0.66f) / 0.2f;
            if (dx * dx + dy * dy < 1.0f) return Rgb{1.0f, 0.97f, 0.86f};
        } else if (x > 0.5f && x < 0.92f && v > 0.58f && v < 0.82f) {
            return Mix(Rgb{1.0f, 0.98f, 0.9f}, Rgb{0.7f, 0.72f, 0.75f}, (x - 0.5f) / 0.42f);
        }
        if (x > 0.55f && x < 0.9f && v > 0.3f && v < 0.38f) return Rgb{1.0f, 0.6f, 0.1f};
        return c;
    }

    // Same mirrored layout as the front: lamps with an amber outer and lower border around red,
    // and a pale plate inside a thin dark frame.
    Rgb RearFasciaAt(float u, float v) const
    {
        Rgb c = Scale(paint.body, 0.9f);
        if (v < 0.2f) return kTrim;
        const float x = std::fabs(u - 0.5f) * 2.0f;
        if (x > 0.55f && x < 0.93f && v > 0.5f && v < 0.8f) {
            return x > 0.85f || v < 0.56f ? Rgb{1.0f, 0.55f, 0.1f} : Rgb{0.8f, 0.05f, 0.05f};
        }
        if (x < 0.26f && v > 0.26f && v < 0.46f) return x > 0.23f || v < 0.29f || v > 0.43f ? kTrim : Rgb{0.95f, 0.92f, 0.6f};
        return c;
    }

    Rgb TreadAt(float u, float v) const
    {
        // The half beyond v = 0.5 is shifted by half a groove. A whole number of grooves around
        // lets the pattern close at the seam between u = 1 and u = 0.
        const bool groove = std::fmod(u * 24.0f + (v > 0.5f ? 0.5f : 0.0f), 1.0f) < 0.28f || std::fabs(v - 0.5f) < 0.05f;
        return groove ? Grey(0.05f) : Grey(0.15f);
    }

    Rgb SidewallAt(float u, float v) const
    {
        // Returns before the ring of twelve dashes, which a whitewall would otherwise show through
        // its band.
        if (paint.whitewall && v > 0.3f && v < 0.78f) return Grey(0.9f);
        if (std::fabs(v - 0.6f) < 0.03f && std::fmod(u * 12.0f, 1.0f) < 0.6f) return Grey(0.3f);
        return Grey(0.14f + 0.05f * v);
    }

    // Rings from the outside in: tyre edge, lip, spokes, hub plate with bolts, cap. The corners of
    // the square lie beyond r = 1 and take the tyre grey.
    Rgb RimAt(float u, float v) const
    {
        const float dx = (u - 0.5f) * 2.0f;
        const float dy = (v - 0.5f) * 2.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = std::atan2(dy, dx);
        const Rgb metal = paint.rim;
        if (r > 0.97f) return Grey(0.12f);
        if (r > 0.84f) return Scale(metal, 0.9f + 0.25f * (r - 0.84f) / 0.13f);
        if (r > 0.3f) {
            // cos(5a) peaks five times a turn; above 0.25 each spoke is about 30 degrees wide out
            // of 72. The second cosine bakes in light from one side.
            const bool spoke = std::cos(5.0f * a) > 0.25f;
            return spoke ? Scale(metal, 0.8f + 0.2f * std::cos(a - 0.8f)) : Grey(0.06f);
        }
        if (r < 0.1f) return Scale(metal, 0.55f);
        for (int k = 0; k < 5; ++k) {
            // Five bolts of radius 0.05 at 0.2 from the centre. The 0.63 offset is half a spoke
            // step, which puts them between the spokes.
            const float la = k * 2.0f * 3.14159265f / 5.0f + 0.63f;
            const float lx = dx - 0.2f * std::cos(la);
            const float ly = dy - 0.2f * std::sin(la);
            if (lx * lx + ly * ly < 0.0025f) return Grey(0.25f);
        }
        return Scale(metal, 0.95f);
    }

    // Bright at v = 0 and 2/3, dark at 1/3 and 1, like a reflected horizon.
    Rgb ChromeAt(float u, float v) const
    {
        return Mix(Grey(0.95f), Grey(0.45f), std::fabs(std::sin(v * 3.14159265f * 1.5f)));
    }

    Rgb HelmetAt(float u, float v) const
    {
        // Longitude across (0.5 faces the nose), latitude down (1 at the top).
        if (std::fabs(u - 0.5f) < 0.16f && v > 0.42f && v < 0.62f) return Mix(Grey(0.04f), Grey(0.4f), v - 0.42f);
        if (std::fabs(u - 0.5f) < 0.05f && v > 0.62f) return paint.body;
        return paint.accent;
    }

    Rgb At(int x, int y) const
    {
        // Upper bounds are excluded, so a pixel on a shared border belongs to one region; as no
        // regions overlap, the order of the tests below does not matter.
        const auto inside = [x, y](const Rect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; };
        // Fractions across a region, using the same inset as Rect::U and V.
        const auto fu = [x](const Rect& r) { return Clamp01((x + 0.5f - r.x0 - 1.5f) / (r.x1 - r.x0 - 3.0f)); };
        // Inverse of Rect::V at the texel centre. In Body, row 129 gives 0 and row 254 gives 1;
        // rows 128 and 255 are clamped and repeat their neighbours as a border for filtering.
        const auto fv = [y](const Rect& r) { return Clamp01((y + 0.5f - r.y0 - 1.5f) / (r.y1 - r.y0 - 3.0f)); };
        using namespace Region;
        if (inside(Key)) return Rgb{1.0f, 0.0f, 1.0f};
        if (inside(Body)) return BodyAt(fu(Body), fv(Body));
        if (inside(Glass)) return GlassAt(fu(Glass), fv(Glass));
        if (inside(SideGlass)) return SideGlassAt(fu(SideGlass), fv(SideGlass));
        if (inside(Roof)) return RoofAt(fu(Roof), fv(Roof));
        if (inside(Panel)) return PanelAt(fu(Panel), fv(Panel));
        if (inside(FrontFascia)) return FrontFasciaAt(fu(FrontFascia), fv(FrontFascia));
        if (inside(RearFascia)) return RearFasciaAt(fu(RearFascia), fv(RearFascia));
        if (inside(Tread)) return TreadAt(fu(Tread), fv(Tread));
        if (inside(Sidewall)) return SidewallAt(fu(Sidewall), fv(Sidewall));
        if (inside(Rim)) return RimAt(fu(Rim), fv(Rim));
        if (inside(Trim)) return kTrim;
        if (inside(Chrome)) return ChromeAt(fu(Chrome), fv(Chrome));
        if (inside(HeadLight)) return Mix(Rgb{1.0f, 1.0f, 0.92f}, Rgb{0.8f, 0.8f, 0.72f}, std::fabs(fu(HeadLight) - 0.5f) * 2.0f);
        if (inside(TailLight)) return Mix(Rgb{1.0f, 0.15f, 0.1f}, Rgb{0.6f, 0.02f, 0.02f}, std::fabs(fu(TailLight) - 0.5f) * 2.0f);
        if (inside(Interior)) return Rgb{0.24f, 0.19f, 0.16f};
        if (inside(Under)) return Grey(0.06f);
        if (inside(Accent)) return paint.accent;
        if (inside(Helmet)) return HelmetAt(fu(Helmet), fv(Helmet));
        if (inside(Cargo)) return std::fmod(fu(Cargo) * 10.0f, 1.0f) < 0.3f ? Grey(0.24f) : Grey(0.14f);
        // Reached by the strip under the key block, x below 8 and y from 8 to 31.
        return Grey(0.5f);
    }
};

// Clamping first keeps the cast from wrapping; 0.5 becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

std::vector<uint8_t> PaintAtlas(const Paint& paint, const BodyPaintLayout& layout)
{
    const Painter painter{paint, layout};
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize * 3, 0);
    for (int y = 0; y < kAtlasSize; ++y) {
        for (int x = 0; x < kAtlasSize; ++x) {
            const Rgb c = painter.At(x, y);
            // Three bytes per pixel without row padding: the first pixel of row 1 is at byte 768.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kAtlasSize + x) * 3];
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
        }
    }
    return pixels;
}
