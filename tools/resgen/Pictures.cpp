// The generated pictures: text on translucent panels with dark outlines so it
// reads over any desktop, and the plain shapes and the default ground picture.
#include "tools/resgen/Pictures.h"

#include "tools/resgen/Noise.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Paints each picture on a fresh canvas from back to front. The text painters cut their text into
// runs, shrink them with FitSize, place them by measured width and cap height, draw them into
// masks of the canvas's size and let InkText composite shadow, outline and ink over the panel or
// disc. The shadow, chequer and background painters need no fonts and compute their pixels
// directly. Sizes scale with the canvas, and only the constants below are shared.
const Rgba kPanel{0.04f, 0.06f, 0.10f, 1.0f};
const Rgba kInk{1.0f, 1.0f, 1.0f, 1.0f};
const Rgba kCommandInk{1.0f, 0.84f, 0.46f, 1.0f};
const Rgba kSoftInk{0.78f, 0.86f, 0.96f, 1.0f};
const Rgba kOutline{0.0f, 0.02f, 0.05f, 1.0f};
constexpr float kPi = 3.14159265f;

// Splits "main|secondary" at the first '|'.
void SplitAtBar(const std::string& text, std::string* main, std::string* secondary)
{
    // Later bars stay in the second part: "A|B|C" gives "A" and "B|C". Without a bar, substr up to
    // npos takes the whole text.
    const size_t bar = text.find('|');
    *main = text.substr(0, bar);
    *secondary = bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

// The largest pixel size up to wanted at which the runs fit in width.
float FitSize(const FontSet& fonts, const std::vector<TextRun>& runs, float wanted, float width)
{
    const float measured = MeasureRuns(fonts, runs, wanted);
    // Scaling relies on run width growing in proportion to size: a wanted 46 that measures 400
    // against a width of 300 becomes 34.5.
    return measured <= width ? wanted : wanted * width / measured;
}

// Text ink over an outline and a faint glow of shadow: legible over light and
// dark backgrounds alike. masks[i] is drawn in inks[i].
void InkText(Canvas* canvas, const std::vector<Mask>& masks, const std::vector<Rgba>& inks, float outline,
             int shadowBlur)
{
    // The runs are merged first so that one outline lies beneath all inks; outlining run by run
    // would let a later outline cover a neighbour's letters. The sum is capped at 1 where runs
    // overlap.
    Mask all(canvas->width, canvas->height);
    for (const Mask& m : masks) {
        for (size_t i = 0; i < all.values.size(); ++i) all.values[i] = std::min(1.0f, all.values[i] + m.values[i]);
    }
    if (shadowBlur > 0) {
        // Growing the shadow by the outline before blurring lets it show beyond the opaque outline
        // drawn over it.
        Mask shadow = Blur(Dilate(all, outline), shadowBlur);
        CompositeMask(canvas, shadow, Rgba{kOutline.r, kOutline.g, kOutline.b, 0.55f});
    }
    CompositeMask(canvas, Dilate(all, outline), kOutline);
    // Masks and inks are paired by index, so inks needs at least as many entries as masks.
    for (size_t i = 0; i < masks.size(); ++i) CompositeMask(canvas, masks[i], inks[i]);
}

// A translucent rounded panel with a softened rim.
void Panel(Canvas* canvas, float x0, float y0, float x1, float y1, float radius, float opacity, int soften)
{
    Mask panel = RoundedRect(canvas->width, canvas->height, x0, y0, x1, y1, radius);
    if (soften > 0) panel = Blur(panel, soften);
    CompositeMask(canvas, panel, Rgba{kPanel.r, kPanel.g, kPanel.b, opacity});
}

}  // namespace

Canvas PaintBanner(const FontSet& fonts, const std::string& text, int width, int height)
{
    // Fully transparent pixels carry the panel's colour, so filtering at the
    // edges blends towards dark rather than towards some stray colour.
    Canvas canvas(width, height, Rgba{kPanel.r, kPanel.g, kPanel.b, 0.0f});
    const float h = static_cast<float>(height);
    const float w = static_cast<float>(width);
    // The corner radius is half the inner height, which makes the ends semicircles: at height 64
    // the panel is 62 high and the radius 31.
    Panel(&canvas, 1.0f, 1.0f, w - 1.0f, h - 1.0f, h * 0.5f - 1.0f, 0.62f, 0);

    std::string name;
    std::string secondary;
    SplitAtBar(text, &name, &secondary);
    std::vector<TextRun> runs{TextRun{name, Face::SansBold, 1.0f, 0}};
    if (!secondary.empty()) runs.push_back(TextRun{"  " + secondary, Face::Sans, 0.68f, 1});
    // Taking one height off the width leaves half a height free at each end, about the length of
    // the rounded ends.
    const float size = FitSize(fonts, runs, h * 0.72f, w - h);
    const float x = 0.5f * (w - MeasureRuns(fonts, runs, size));
    // Rows count downwards, so the baseline lies half a cap height below the middle: height 64 and
    // cap height 30 put it at 47, with capitals from 17 to 47.
    const float baseline = 0.5f * (h + CapHeight(fonts, Face::SansBold, size));
    std::vector<Mask> masks(2, Mask(width, height));
    DrawRuns(fonts, runs, size, x, baseline, &masks);
    // A blur of 0 makes InkText skip the shadow, leaving only the outline, 2 pixels at height 64.
    InkText(&canvas, masks, {kInk, kSoftInk}, h / 32.0f, 0);
    return canvas;
}

Canvas PaintStrip(const FontSet& fonts, const std::string& text, int width, int height)
{
    Canvas canvas(width, height, Rgba{kPanel.r, kPanel.g, kPanel.b, 0.0f});
    const float h = static_cast<float>(height);
    const float w = static_cast<float>(width);
    const std::vector<TextRun> runs = ParseMarkup(text, Face::Sans);
    const float pad = h * 0.5f;
    // The width set aside is the padding on both sides plus 4 pixels, so that the panel around the
    // longest text still keeps the 2-pixel margins set below.
    const float size = FitSize(fonts, runs, h * 0.56f, w - 2.0f * pad - 4.0f);
    const float textWidth = MeasureRuns(fonts, runs, size);
    // Start and baseline are put on whole pixels, x rounded down and the baseline to the nearest:
    // height 64 and cap height 25 give 44.5, which becomes 45.
    const float x = std::floor(0.5f * (w - textWidth));
    const float baseline = std::floor(0.5f * (h + CapHeight(fonts, Face::Sans, size)) + 0.5f);

    // Rounding x down can move the text by up to a pixel, so the limits hold the panel inside the
    // margins.
    const float panelX0 = std::max(2.0f, x - pad);
    const float panelX1 = std::min(w - 2.0f, x + textWidth + pad);
    // The radius of 0.44 heights is half the panel's height, so the ends are fully round. Below a
    // height of 16 the softening truncates to 0 and Panel skips the blur.
    Panel(&canvas, panelX0, h * 0.06f, panelX1, h * 0.94f, h * 0.44f, 0.6f, static_cast<int>(h / 16.0f));

    std::vector<Mask> masks(2, Mask(width, height));
    DrawRuns(fonts, runs, size, x, baseline, &masks);
    InkText(&canvas, masks, {kInk, kCommandInk}, h / 28.0f, static_cast<int>(h / 12.0f));
    return canvas;
}

Canvas PaintLogo(const FontSet& fonts, const std::string& text, int width, int height)
{
    Canvas canvas(width, height, Rgba{kPanel.r, kPanel.g, kPanel.b, 0.0f});
    const float h = static_cast<float>(height);
    const float w = static_cast<float>(width);
    std::string name;
    std::string subtitle;
    SplitAtBar(text, &name, &subtitle);

    const std::vector<TextRun> nameRuns{TextRun{name, Face::SansBold, 1.0f, 0}};
    const std::vector<TextRun> subRuns{TextRun{subtitle, Face::Sans, 1.0f, 1}};
    const float nameSize = FitSize(fonts, nameRuns, h * 0.62f, w * 0.9f);
    const float subSize = FitSize(fonts, subRuns, h * 0.17f, w * 0.9f);
    const float nameCap = CapHeight(fonts, Face::SansBold, nameSize);
    const float subCap = CapHeight(fonts, Face::Sans, subSize);
    const float gap = h * 0.12f;
    // Name, gap and subtitle are centred as one block. The gap and subtitle height count even when
    // the subtitle is empty, so the name then sits above the middle.
    const float top = 0.5f * (h - (nameCap + gap + subCap));

    std::vector<Mask> masks(2, Mask(width, height));
    DrawRuns(fonts, nameRuns, nameSize, 0.5f * (w - MeasureRuns(fonts, nameRuns, nameSize)), top + nameCap, &masks);
    if (!subtitle.empty()) {
        DrawRuns(fonts, subRuns, subSize, 0.5f * (w - MeasureRuns(fonts, subRuns, subSize)),
                 top + nameCap + gap + subCap, &masks);
    }
    // This must come before the tint below, because the white ink composited here would cover it.
    InkText(&canvas, masks, {kInk, kSoftInk}, h / 40.0f, static_cast<int>(h / 10.0f));

    // A cool tint down the name's letters, kept inside their ink.
    for (int y = 0; y < height; ++y) {
        // The ramp runs from the top of the capitals to the baseline; rows above stay white and
        // descenders below take the full tint.
        const float t = SmoothStep(top, top + nameCap, static_cast<float>(y));
        const Rgba tint = Mix(kInk, Rgba{0.62f, 0.82f, 1.0f, 1.0f}, t);
        for (int x = 0; x < width; ++x) {
            const float ink = masks[0].at(x, y);
            if (ink <= 0.0f) continue;
            Rgba& p = canvas.at(x, y);
            // The tint borrows the pixel's own alpha, so Mix changes the colour and leaves the
            // transparency alone. Weighting by ink tints edge pixels only partly and spares the
            // dark outline.
            p = Mix(p, Rgba{tint.r, tint.g, tint.b, p.a}, ink);
        }
    }
    return canvas;
}

Canvas PaintEmblem(const FontSet& fonts, const std::string& text, int width, int height)
{
    Canvas canvas(width, height, Rgba{kPanel.r, kPanel.g, kPanel.b, 0.0f});
    const float cx = 0.5f * static_cast<float>(width);
    const float cy = 0.5f * static_cast<float>(height);
    // At 64 by 64 the radius is 29.44, which leaves about 2.5 pixels clear around the disc.
    const float radius = 0.46f * static_cast<float>(std::min(width, height));
    Mask disc(width, height);
    Mask ring(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            disc.at(x, y) = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
            const float band = radius * 0.08f;
            // The ring is centred one band width inside the rim and is one band wide. With radius
            // 29.44 the band is about 2.36 and the ring runs from about 25.9 to 28.3, so a strip
            // of disc stays visible outside it.
            ring.at(x, y) = std::clamp(band * 0.5f + 0.5f - std::fabs(d - (radius - band)), 0.0f, 1.0f);
        }
    }
    // The disc shades from a light blue at the top to a deep one at the bottom.
    for (int y = 0; y < height; ++y) {
        const Rgba shade = Mix(Rgba{0.36f, 0.62f, 0.92f, 1.0f}, Rgba{0.10f, 0.24f, 0.50f, 1.0f},
                               static_cast<float>(y) / static_cast<float>(height));
        for (int x = 0; x < width; ++x) BlendPixel(&canvas.at(x, y), shade, disc.at(x, y));
    }
    CompositeMask(&canvas, ring, Rgba{0.92f, 0.96f, 1.0f, 0.9f});

    const std::vector<TextRun> runs{TextRun{text, Face::SansBold, 1.0f, 0}};
    // The same limit serves as height and width: short text stops at a size of 1.3 radii, longer
    // text shrinks until it is 1.3 radii wide, within the disc's 2.
    const float size = FitSize(fonts, runs, radius * 1.3f, radius * 1.3f);
    std::vector<Mask> masks(1, Mask(width, height));
    DrawRuns(fonts, runs, size, cx - 0.5f * MeasureRuns(fonts, runs, size),
             cy + 0.5f * CapHeight(fonts, Face::SansBold, size), &masks);
    InkText(&canvas, masks, {kInk}, static_cast<float>(height) / 64.0f, static_cast<int>(height / 24));
    return canvas;
}

Canvas PaintShadow(int width, int height)
{
    Canvas canvas(width, height, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The inset and the blur keep the outermost texels clear, so the texture's
    // repeat wrap never pulls darkness in from the opposite edge.
    const int blur = std::max(2, width / 10);
    const Mask shape = Blur(RoundedRect(width, height, w * 0.13f, h * 0.12f, w * 0.87f, h * 0.88f, w * 0.2f), blur);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // The border is cleared explicitly because the blur can spread past the inset: at
            // width 100 the shape starts at 13, while a blur of 10 spreads up to 15 pixels.
            canvas.at(x, y).a = border ? 0.0f : 0.68f * shape.at(x, y);
        }
    }
    return canvas;
}

Canvas PaintChequer(int width, int height)
{
    Canvas canvas(width, height, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    // Half the height gives two rows of squares: 256 by 32 makes cells of 16 in 16 columns. The
    // minimum of 1 prevents a division by zero at height 1.
    const int cell = std::max(1, height / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool white = ((x / cell) + (y / cell)) % 2 == 0;
            const float v = white ? 0.95f : 0.08f;
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            // Soft ends, as if the ribbon fluttered out of sight.
            const float fade = SmoothStep(0.0f, 0.12f, u) * SmoothStep(1.0f, 0.88f, u);
            canvas.at(x, y) = Rgba{v, v, v, 0.9f * fade};
        }
    }
    return canvas;
}

Canvas PaintBackground(int width, int height)
{
    Canvas canvas(width, height, Rgba{});
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Rgba skyTop{0.13f, 0.22f, 0.38f, 1.0f};
    const Rgba skyLow{0.58f, 0.62f, 0.70f, 1.0f};
    const Rgba glow{0.98f, 0.80f, 0.62f, 1.0f};
    // Hill layers from far (pale) to near (deep), each a smooth ridge line.
    struct Layer {
        float base;  // fraction of the height where the ridge sits
        // Farthest the ridge strays from base, roughly, as a fraction of the height: base 0.50 and
        // swing 0.10 keep it between about 0.40 and 0.60.
        float swing;
        // Scales both the noise and the sine across the width, so larger values give more hills.
        float frequency;
        uint32_t seed;
        Rgba colour;
    };
    // The order matters: the pixel loop mixes the layers in sequence, so nearer hills must come
    // later to cover farther ones.
    const Layer layers[] = {
        {0.50f, 0.10f, 1.4f, 3u, Rgba{0.42f, 0.50f, 0.62f, 1.0f}},
        {0.60f, 0.09f, 1.9f, 5u, Rgba{0.31f, 0.41f, 0.54f, 1.0f}},
        {0.71f, 0.08f, 2.3f, 8u, Rgba{0.21f, 0.32f, 0.45f, 1.0f}},
        {0.83f, 0.07f, 2.8f, 13u, Rgba{0.13f, 0.23f, 0.35f, 1.0f}},
    };
    // The ridge lines depend on the column alone: one height per layer and column.
    std::vector<float> ridges;
    for (const Layer& layer : layers) {
        for (int x = 0; x < width; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / w;
            // The weights 0.6 and 0.4 add up to 1, which keeps the sum of noise and sine within
            // about one swing. Values are appended layer by layer, the layout that the index i *
            // width + x relies on later.
            ridges.push_back(layer.base + layer.swing * (0.6f * Fbm(fx * layer.frequency, 0.0f, 4, 0.45f, layer.seed) +
                                                         0.4f * std::sin(fx * kPi * layer.frequency + layer.base * 7.0f)));
        }
    }
    for (int y = 0; y < height; ++y) {
        const float fy = (static_cast<float>(y) + 0.5f) / h;
        for (int x = 0; x < width; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / w;
            Rgba c = Mix(skyTop, skyLow, SmoothStep(0.0f, 0.6f, fy));
            // Scaling by w / h measures both offsets in picture heights, which keeps the glow
            // round on a wide picture. A third of a height from its centre, sun has dropped to
            // about 0.37.
            const float gx = (fx - 0.72f) * w / h;
            const float gy = fy - 0.46f;
            const float sun = std::exp(-(gx * gx + gy * gy) * 9.0f);
            c = Mix(c, glow, 0.55f * sun);
            for (size_t i = 0; i < std::size(layers); ++i) {
                const Layer& layer = layers[i];
                const float ridge = ridges[i * static_cast<size_t>(width) + static_cast<size_t>(x)];
                const float edge = 1.2f / h;
                // fy grows downwards, so cover is 0 above the ridge and 1 below it. The change
                // spans 2.4 rows, which smooths the ridge line.
                const float cover = SmoothStep(ridge - edge, ridge + edge, fy);
                // Each hill is mistier at its crest.
                const float depth = SmoothStep(ridge, ridge + 0.25f, fy);
                // At the crest depth is 0 and the hill takes 18% of the low sky's colour; at depth
                // 0.5 the two mixes leave 4.5%, and from a quarter of the height below the ridge
                // none.
                const Rgba hill = Mix(Mix(layer.colour, skyLow, 0.18f * (1.0f - depth)), layer.colour, depth);
                c = Mix(c, hill, cover);
            }
            // A faint grain keeps the gradients from banding once compressed.
            const float grain = (HashUnit(x, y, 99u) - 0.5f) * (1.5f / 255.0f);
            // The grain shifts all three channels alike by at most 0.75 of an 8-bit step, so it
            // adds no colour of its own. Values pushed outside 0 to 1 are clamped in ToBytes.
            canvas.at(x, y) = Rgba{c.r + grain, c.g + grain, c.b + grain, 1.0f};
        }
    }
    return canvas;
}
