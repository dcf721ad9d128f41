// stb_truetype glyph rasterising for the resource generator: UTF-8 decoding,
// kerning, sub-pixel placement, coverage summed into masks.
#include "tools/resgen/TextRaster.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// Turns short runs of UTF-8 text into coverage masks with stb_truetype. LoadFontSet must succeed
// first, since the other calls dereference the faces it fills. MeasureRuns and DrawRuns both go
// through WalkRuns, which decodes the text and moves a fractional pen, so a measured width matches
// the advance of the drawn line. ParseMarkup makes the runs that they take, and each run carries
// the index of the mask that receives its coverage.
struct FontFace {
    std::vector<unsigned char> bytes;  // stb_truetype reads from these for the face's lifetime
    stbtt_fontinfo info{};
};

namespace {

std::shared_ptr<FontFace> LoadFace(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        *error = path + ": cannot be opened";
        return nullptr;
    }
    // The face is built in place on the heap because info keeps a pointer into bytes; bytes must
    // not change once stbtt_InitFont has run.
    auto face = std::make_shared<FontFace>();
    face->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        *error = path + ": cannot be read";
        return nullptr;
    }
    // The empty test comes first, so stbtt_InitFont is not handed a buffer without data.
    if (face->bytes.empty() || stbtt_InitFont(&face->info, face->bytes.data(), 0) == 0) {
        *error = path + ": not a TrueType font";
        return nullptr;
    }
    return face;
}

const FontFace& Pick(const FontSet& fonts, Face face)
{
    switch (face) {
    case Face::SansBold: return *fonts.sansBold;
    case Face::Mono: return *fonts.mono;
    case Face::Sans: break;
    }
    return *fonts.sans;
}

// Decodes UTF-8; a malformed byte becomes U+FFFD so a typo in the manifest
// shows instead of derailing the line.
std::vector<int> Codepoints(const std::string& text)
{
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int length = 1;
        int cp = c;
        if (c >= 0xF0) { length = 4; cp = c & 0x07; }
        else if (c >= 0xE0) { length = 3; cp = c & 0x0F; }
        else if (c >= 0xC0) { length = 2; cp = c & 0x1F; }
        else if (c >= 0x80) { length = 0; }
        // Length 0 marks a continuation byte with no lead. A sequence cut off by the end of the
        // text is treated alike, and only one byte is skipped, so decoding resumes at the next
        // one.
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Each further byte adds its low six bits: 0xC3 0xA9 starts as 3 and becomes 3 * 64 + 41 =
        // 233, U+00E9.
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Walks the glyphs of the runs, calling visit(run, face, scale, codepoint,
// penX) for each, and returns the pen position after the last.
template <typename Visit>
float WalkRuns(const FontSet& fonts, const std::vector<TextRun>& runs, float pixelSize, float x, Visit visit)
{
    float pen = x;
    for (const TextRun& run : runs) {
        const FontFace& face = Pick(fonts, run.face);
        const float scale = stbtt_ScaleForMappingEmToPixels(&face.info, pixelSize * run.sizeScale);
        const std::vector<int> cps = Codepoints(run.text);
        for (size_t i = 0; i < cps.size(); ++i) {
            int advance = 0;
            int bearing = 0;
            stbtt_GetCodepointHMetrics(&face.info, cps[i], &advance, &bearing);
            // The visitor gets the pen before this glyph's advance is added, which is the glyph's
            // own origin.
            visit(run, face, scale, cps[i], pen);
            pen += static_cast<float>(advance) * scale;
            // Kerning applies only inside a run, as the next run may use another face or size.
            if (i + 1 < cps.size()) {
                pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&face.info, cps[i], cps[i + 1])) * scale;
            }
        }
    }
    return pen;
}

}  // namespace

bool LoadFontSet(const std::string& folder, FontSet* fonts, std::string* error)
{
    // An empty folder stays empty, so the font names are then relative to the working directory.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    fonts->sans = LoadFace(base + "DejaVuSans.ttf", error);
    if (fonts->sans == nullptr) return false;
    fonts->sansBold = LoadFace(base + "DejaVuSans-Bold.ttf", error);
    if (fonts->sansBold == nullptr) return false;
    fonts->mono = LoadFace(base + "DejaVuSansMono-Bold.ttf", error);
    return fonts->mono != nullptr;
}

float MeasureRuns(const FontSet& fonts, const std::vector<TextRun>& runs, float pixelSize)
{
    // Starting at 0 makes the final pen position the width. It counts advances, not ink, so
    // trailing spaces are included.
    return WalkRuns(fonts, runs, pixelSize, 0.0f, [](const TextRun&, const FontFace&, float, int, float) {});
}

float CapHeight(const FontSet& fonts, Face face, float pixelSize)
{
    const FontFace& f = Pick(fonts, face);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBox(&f.info, 'H', &x0, &y0, &x1, &y1);
    // y1 is the top of the H in font units above the baseline, so scaling it gives the height in
    // pixels. A run's sizeScale is not part of it.
    return static_cast<float>(y1) * stbtt_ScaleForMappingEmToPixels(&f.info, pixelSize);
}

// Splits each glyph position into a whole pixel, used to place the bitmap, and a fraction, passed
// to the rasteriser. Coverage is added to what the masks already hold, so they must start at zero
// for a fresh line, and there must be a mask for every maskIndex in the runs.
void DrawRuns(const FontSet& fonts, const std::vector<TextRun>& runs, float pixelSize, float x, float baseline,
              std::vector<Mask>* masks)
{
    const float baseFloor = std::floor(baseline);
    const float shiftY = baseline - baseFloor;
    WalkRuns(fonts, runs, pixelSize, x, [&](const TextRun& run, const FontFace& face, float scale, int cp, float pen) {
        Mask& mask = (*masks)[static_cast<size_t>(run.maskIndex)];
        const float penFloor = std::floor(pen);
        // Taking the floor keeps the shift in 0 to 1 left of the mask too: a pen at -0.25 gives
        // pixel -1 and shift 0.75.
        const float shiftX = pen - penFloor;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&face.info, cp, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0;
        const int h = y1 - y0;
        // Glyphs without ink, such as a space, have an empty box; WalkRuns still advances the pen
        // for them.
        if (w <= 0 || h <= 0) return;
        std::vector<unsigned char> glyph(static_cast<size_t>(w) * h, 0);
        stbtt_MakeCodepointBitmapSubpixel(&face.info, glyph.data(), w, h, w, scale, scale, shiftX, shiftY, cp);
        for (int gy = 0; gy < h; ++gy) {
            // y0 is relative to the baseline with y down, so it is negative for the parts above
            // it. Rows and columns outside the mask are dropped.
            const int my = static_cast<int>(baseFloor) + y0 + gy;
            if (my < 0 || my >= mask.height) continue;
            for (int gx = 0; gx < w; ++gx) {
                const int mx = static_cast<int>(penFloor) + x0 + gx;
                if (mx < 0 || mx >= mask.width) continue;
                float& v = mask.at(mx, my);
                // Neighbouring glyphs can touch the same pixel, so the sum is capped: 0.7 and 0.6
                // give 1.0.
                v = std::min(1.0f, v + static_cast<float>(glyph[static_cast<size_t>(gy) * w + gx]) / 255.0f);
            }
        }
    });
}

// Each backtick closes the current run and switches the face, and empty pieces make no run. "Type
// `help` now" gives "Type " in mask 0, "help" in mask 1 and " now" in mask 0. Without a closing
// backtick the rest of the line stays monospaced.
std::vector<TextRun> ParseMarkup(const std::string& line, Face face)
{
    std::vector<TextRun> runs;
    bool inCode = false;
    std::string current;
    for (const char c : line) {
        if (c == '`') {
            if (!current.empty()) runs.push_back(TextRun{current, inCode ? Face::Mono : face, 1.0f, inCode ? 1 : 0});
            current.clear();
            inCode = !inCode;
            continue;
        }
        current += c;
    }
    if (!current.empty()) runs.push_back(TextRun{current, inCode ? Face::Mono : face, 1.0f, inCode ? 1 : 0});
    return runs;
}
