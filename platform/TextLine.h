// One line of text as a coverage bitmap, drawn with the system's sans-serif
// font (fontconfig's match) and, for the characters it lacks, the fonts that
// have them: labels in any script the installed fonts cover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextBitmap {
    int width = 0;
    int height = 0;
    int baseline = 0;             // rows from the top to the baseline
    std::vector<uint8_t> alpha;   // width x height coverage, 0 to 255, top row first
};

// The line pixelHeight tall (the font's ascent to descent); false when no
// font could be read. An empty text is a bitmap of width 0.
bool RasterTextLine(const std::string& utf8, float pixelHeight, TextBitmap* out);
