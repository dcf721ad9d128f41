// The settings window's fonts for the text it will show: its own font with
// the glyph ranges that text needs, and for the characters that font lacks
// (Japanese car names, say) the system's fonts that fontconfig finds
// covering them, merged into one ImGui font. Characters no installed font
// covers still show as ImGui's fallback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImFontAtlas;

// A font file and the characters of the text it is to draw.
struct FontCover {
    std::string file;
    std::vector<uint32_t> codepoints;  // ascending
};

// The Unicode code points of UTF-8 text in order; malformed bytes are left out.
std::vector<uint32_t> Utf8Codepoints(const std::string& utf8);
// Those beyond ASCII, ascending, once each.
std::vector<uint32_t> TextCodepoints(const std::string& utf8);

// The file of fontconfig's best match for a family ("sans-serif"; null for
// any) that has codepoint (0: any character); "" when there is none.
std::string FontFileFor(const char* family, uint32_t codepoint);

// Which font draws each of codepoints: mainFile where it has the glyph, else
// the best fontconfig match that has it; a code point no font covers is left
// out. The main font comes first, even when it draws none of them.
std::vector<FontCover> CoverCodepoints(const std::string& mainFile, const std::vector<uint32_t>& codepoints);

// Glyph ranges for ImGui, kept alive with the atlas that reads them.
struct FontRanges {
    std::vector<std::vector<uint16_t>> ranges;
};

// Adds mainFile at pixelSize to the atlas with Latin-1 and the text's own
// characters, merging in the fonts that cover the rest. False when mainFile
// cannot be read (nothing is added then).
bool AddFontsForText(ImFontAtlas* atlas, const std::string& mainFile, float pixelSize, const std::string& text,
                     FontRanges* keep);
