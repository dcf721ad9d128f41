// Single lines of text rasterised with stb_truetype from the Debian fonts into
// coverage masks: runs of text in several faces, measured, shrunk to fit and
// placed on a baseline, each run into the mask of its own colour.
#pragma once

#include "tools/resgen/Canvas.h"

#include <memory>
#include <string>
#include <vector>

struct FontFace;  // a loaded TrueType file

struct FontSet {
    std::shared_ptr<FontFace> sans;
    std::shared_ptr<FontFace> sansBold;
    std::shared_ptr<FontFace> mono;
};

// Loads DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVuSansMono-Bold.ttf from
// the folder; false with a message naming the file that failed.
bool LoadFontSet(const std::string& folder, FontSet* fonts, std::string* error);

enum class Face { Sans, SansBold, Mono };

struct TextRun {
    std::string text;  // UTF-8
    Face face = Face::Sans;
    float sizeScale = 1.0f;  // relative to the line's pixel size
    int maskIndex = 0;       // which output mask the run's coverage goes to
};

// Width in pixels of the runs at the given pixel size (em height).
float MeasureRuns(const FontSet& fonts, const std::vector<TextRun>& runs, float pixelSize);
// Height of a capital letter at the pixel size, for centring a line on its caps.
float CapHeight(const FontSet& fonts, Face face, float pixelSize);

// Adds the runs' coverage into masks (one per maskIndex), starting at x with
// the baseline at y (pixels, y down).
void DrawRuns(const FontSet& fonts, const std::vector<TextRun>& runs, float pixelSize, float x, float baseline,
              std::vector<Mask>* masks);

// Splits a manifest line into runs: text between backticks is a command in the
// monospaced face (mask 1); the rest is in the given face (mask 0).
std::vector<TextRun> ParseMarkup(const std::string& line, Face face);
