// Glyphs rasterised with stb_truetype (Debian's libstb) and summed into one
// line; each character is drawn from the first font that has it.
#include "platform/TextLine.h"

#include "platform/GuiFonts.h"
#include "platform/RegularFile.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Draws one line of text into a coverage bitmap in two passes. RasterTextLine loads the main font,
// asks CoverCodepoints which other files are needed and maps characters to faces; it then adds up
// the advances to size the bitmap, and finally draws each glyph at its recorded pen position. The
// faces map owns the loaded fonts for the whole call, as main and faceOf hold plain pointers into
// it.
constexpr size_t kFontBytesLimit = 64u << 20;  // a font file larger than this is not read

struct Face {
    std::vector<unsigned char> bytes;  // stb_truetype reads from these for the face's lifetime
    stbtt_fontinfo info{};
    float scale = 0.0f;
};

// Null when the file cannot be read or stb_truetype rejects it. The bytes are read straight into
// the Face because info keeps pointing into them.
std::unique_ptr<Face> LoadFace(const std::string& file, float pixelHeight)
{
    auto face = std::make_unique<Face>();
    if (!ReadRegularFile(file.c_str(), kFontBytesLimit, &face->bytes, nullptr) ||
        stbtt_InitFont(&face->info, face->bytes.data(), stbtt_GetFontOffsetForIndex(face->bytes.data(), 0)) == 0)
        return nullptr;
    face->scale = stbtt_ScaleForPixelHeight(&face->info, pixelHeight);
    return face;
}

}  // namespace

bool RasterTextLine(const std::string& utf8, float pixelHeight, TextBitmap* out)
{
    *out = TextBitmap{};
    const std::string mainFile = FontFileFor("sans-serif", 0);
    std::map<std::string, std::unique_ptr<Face>> faces;
    faces[mainFile] = LoadFace(mainFile, pixelHeight);
    const Face* const main = faces[mainFile].get();
    if (main == nullptr) return false;

    // each character's face: the main one, else the one fontconfig finds with it
    const std::vector<uint32_t> codepoints = Utf8Codepoints(utf8);
    std::map<uint32_t, const Face*> faceOf;
    for (const FontCover& cover : CoverCodepoints(mainFile, TextCodepoints(utf8))) {
        // Creates an empty slot for a file not met before and finds the loaded face otherwise, so
        // a file is not loaded again for each cover that names it.
        std::unique_ptr<Face>& face = faces[cover.file];
        if (face == nullptr) face = LoadFace(cover.file, pixelHeight);
        // If the fallback font cannot be loaded, its characters go to the main face, which draws
        // its missing-glyph shape for them.
        for (const uint32_t c : cover.codepoints) faceOf[c] = face != nullptr ? face.get() : main;
    }
    const auto faceFor = [&](uint32_t c) {
        const auto found = faceOf.find(c);
        return found != faceOf.end() ? found->second : main;
    };

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&main->info, &ascent, &descent, &gap);
    // descent is negative in font units, hence the sign change below. With ascent 1536, descent
    // -512 and pixelHeight 32, scale is 1/64: baseline 24, height 24 + 8 + 1 = 33.
    out->baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * main->scale));
    out->height = out->baseline + static_cast<int>(std::ceil(static_cast<float>(-descent) * main->scale)) + 1;
    // first the advances, for the width; then the glyphs
    std::vector<float> pen(codepoints.size() + 1, 0.0f);
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const Face* face = faceFor(codepoints[i]);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&face->info, static_cast<int>(codepoints[i]), &advance, &bearing);
        // Positions stay fractional and are rounded only when drawing, so rounding errors do not
        // pile up along the line. The extra last entry is the line's full length.
        pen[i + 1] = pen[i] + static_cast<float>(advance) * face->scale;
    }
    out->width = static_cast<int>(std::ceil(pen.back())) + 1;
    if (codepoints.empty()) out->width = 0;
    out->alpha.assign(static_cast<size_t>(out->width) * out->height, 0);
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const Face* face = faceFor(codepoints[i]);
        const int c = static_cast<int>(codepoints[i]);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The box is relative to the pen on the baseline, with y growing downwards, so y0 is
        // usually negative: baseline 24 and y0 -18 put the glyph's top at row 6.
        stbtt_GetCodepointBitmapBox(&face->info, c, face->scale, face->scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;  // a space
        std::vector<unsigned char> glyph(static_cast<size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&face->info, glyph.data(), w, h, w, face->scale, face->scale, c);
        const int left = static_cast<int>(std::lround(pen[i])) + x0, top = out->baseline + y0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int ox = left + x, oy = top + y;
                // A glyph can reach left of the first pen position or past its advance, and a
                // fallback font can be taller than the main one that set the height; such pixels
                // are cut off.
                if (ox < 0 || oy < 0 || ox >= out->width || oy >= out->height) continue;
                uint8_t& dst = out->alpha[static_cast<size_t>(oy) * out->width + ox];
                // Neighbouring glyphs may overlap. The larger coverage wins, so 200 over 90 stays
                // 200, where a sum of 290 would wrap in a byte.
                dst = std::max<uint8_t>(dst, glyph[static_cast<size_t>(y) * w + x]);
            }
    }
    return true;
}
