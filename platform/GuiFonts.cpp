// Fontconfig answers which installed font has a character (its cached
// charsets, no font file is opened); ImGui's atlas rasterises the glyphs with
// stb_truetype from the files so found.
#include "platform/GuiFonts.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace {

// The character set fontconfig keeps for a font file; null when it has none.
FcCharSet* CharsetOf(const std::string& file)
{
    // The file name is the pattern's sole condition, and the object set asks for the character set
    // alone, so fontconfig lists the file's faces with just that property.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcCharSet* charset = nullptr;
    if (fonts != nullptr && fonts->nfont > 0) {
        FcCharSet* found = nullptr;
        // The set found belongs to the font list destroyed below; the copy outlives it and is the
        // caller's to destroy. Of a file with several faces, the first listed one answers.
        if (FcPatternGetCharSet(fonts->fonts[0], FC_CHARSET, 0, &found) == FcResultMatch) charset = FcCharSetCopy(found);
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return charset;
}

}  // namespace

std::string FontFileFor(const char* family, uint32_t codepoint)
{
    if (!FcInit()) return "";
    FcCharSet* wanted = FcCharSetCreate();
    if (codepoint != 0) FcCharSetAddChar(wanted, codepoint);
    // With no family named, the substitutions below supply the configured default ones.
    FcPattern* pattern = family != nullptr ? FcNameParse(reinterpret_cast<const FcChar8*>(family)) : FcPatternCreate();
    if (codepoint != 0) FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // FcFontMatch expects both substitutions to have been made, the configuration's before the
    // defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    // the best match is only the nearest: it must have the character itself
    const bool hasIt = codepoint == 0 || (match != nullptr && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
                                          FcCharSetHasChar(has, codepoint));
    // The path points into match, so it is copied into file before match is destroyed.
    if (match != nullptr && hasIt && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return file;
}

namespace {

// AddFontsForText passes these uint16_t arrays to ImGui as ImWchar; with another width the pairs
// would be misread.
static_assert(sizeof(ImWchar) == sizeof(uint16_t), "ImGui built with 16-bit characters");

// ImGui's ranges: pairs of first and last, ended by 0; ImWchar holds the
// basic plane only.
std::vector<uint16_t> RangesOf(const std::vector<uint32_t>& codepoints, bool latin1)
{
    std::vector<uint16_t> ranges;
    if (latin1) ranges = {0x0020, 0x00FF};
    for (const uint32_t c : codepoints) {
        if (c > 0xFFFF || (latin1 && c <= 0xFF)) continue;
        // Joining neighbours relies on ascending input: 0x3042, 0x3043, 0x3046 become the pairs
        // 3042-3043 and 3046-3046. With Latin-1 in front, 0x0100 simply stretches its range.
        if (!ranges.empty() && ranges.back() + 1u == c) ranges.back() = static_cast<uint16_t>(c);
        else ranges.insert(ranges.end(), {static_cast<uint16_t>(c), static_cast<uint16_t>(c)});
    }
    ranges.push_back(0);
    return ranges;
}

}  // namespace

std::vector<uint32_t> Utf8Codepoints(const std::string& utf8)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length; a continuation byte (10xxxxxx) in
        // this place gets 0.
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            ++i;  // a stray byte
            continue;
        }
        // The shift leaves the lead byte's payload bits: for E3 81 82 the mask is 0x0F, giving 3,
        // then 0xC1, then 0x3042.
        uint32_t c = length == 1 ? byte : byte & (0x7F >> length);
        bool whole = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = whole && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // A broken sequence costs one byte, not its full length, so E3 41 42 still yields A and B.
        i += whole ? length : 1;
        if (whole) out.push_back(c);
    }
    return out;
}

std::vector<uint32_t> TextCodepoints(const std::string& utf8)
{
    std::vector<uint32_t> out = Utf8Codepoints(utf8);
    out.erase(std::remove_if(out.begin(), out.end(), [](uint32_t c) { return c < 0x80; }), out.end());
    // Sorted first, since unique drops only adjacent repeats; RangesOf and the std::includes in
    // ShowGuiText need the order too.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<FontCover> CoverCodepoints(const std::string& mainFile, const std::vector<uint32_t>& codepoints)
{
    // The main font holds place 0 whatever it covers, because AddFontsForText treats that entry as
    // the base font.
    std::vector<FontCover> covers = {{mainFile, {}}};
    if (!FcInit()) return covers;
    FcCharSet* const main = CharsetOf(mainFile);
    std::map<std::string, size_t> index;  // file -> its place in covers
    for (const uint32_t c : codepoints) {
        // When the main font's set is unknown, every character is looked up through fontconfig.
        if (main != nullptr && FcCharSetHasChar(main, c)) {
            covers[0].codepoints.push_back(c);
            continue;
        }
        const std::string file = FontFileFor(nullptr, c);
        if (file.empty()) continue;
        // The size before the push is the new entry's place; for a file already seen, emplace
        // keeps the earlier place and the character joins that font's list.
        const auto [at, added] = index.emplace(file, covers.size());
        if (added) covers.push_back({file, {}});
        covers[at->second].codepoints.push_back(c);
    }
    if (main != nullptr) FcCharSetDestroy(main);
    return covers;
}

bool AddFontsForText(ImFontAtlas* atlas, const std::string& mainFile, float pixelSize, const std::string& text,
                     FontRanges* keep)
{
    struct stat info = {};
    // Checked before the atlas or keep is touched, so LoadFonts can fall back to ImGui's own font;
    // a directory is refused as well.
    if (stat(mainFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::vector<FontCover> covers = CoverCodepoints(mainFile, TextCodepoints(text));
    // This frees ranges that fonts added earlier may point to, so the atlas must be cleared first,
    // as LoadFonts does.
    keep->ranges.clear();
    keep->ranges.reserve(covers.size());  // ImGui keeps pointers into them
    for (size_t i = 0; i < covers.size(); ++i) {
        keep->ranges.push_back(RangesOf(covers[i].codepoints, i == 0));
        // Just the ending 0 is left when all of a fallback font's characters lie above 0xFFFF; the
        // main font always has Latin-1.
        if (keep->ranges.back().size() == 1) continue;  // nothing for this font to draw
        ImFontConfig config;
        // Merging adds glyphs to the font added before, so the main font has to go in first and
        // unmerged.
        config.MergeMode = i > 0;
        const auto* ranges = reinterpret_cast<const ImWchar*>(keep->ranges.back().data());
        // A fallback font that fails to load is passed over, leaving its characters to ImGui's
        // fallback glyph.
        if (atlas->AddFontFromFileTTF(covers[i].file.c_str(), pixelSize, &config, ranges) == nullptr && i == 0)
            return false;
    }
    return true;
}
