// Building archives from files named on the command line: the lump syntax
// TYPE:ALPHAMODE:FILE (or FILE alone, typed by its extension) and the writing
// of resource archives and car data files.
#pragma once

#include "tools/packlib/ArchiveWriter.h"

#include <string>
#include <vector>

constexpr uint32_t kModelLumpType = 0;  // the model lump is found by position; 0 marks it in listings

struct LumpSpec {
    uint32_t type = 0;
    uint32_t alphaMode = 0;
    bool isModel = false;
    std::string file;
};

// False with a one-line reason when text is not a lump.
bool ParseLumpSpec(const std::string& text, LumpSpec* out, std::string* error);

// A name for a lump type in listings: "TGA", "JPEG" or the number.
std::string LumpTypeName(uint32_t type);

// Reads every lump's file; false with a reason naming the file that failed.
bool ReadLumps(const std::vector<LumpSpec>& specs, std::vector<LumpOut>* lumps, std::string* error);

// Turns a car's paint lumps (every lump after the model) into the form the
// loader reads, each picture recognised by its content: PNG, WebP, GIF and
// any TGA become its TGA, a JPEG stays one. notes gets one line per paint
// that was converted.
bool ConvertPaints(const std::vector<LumpSpec>& specs, std::vector<LumpOut>* lumps, std::vector<std::string>* notes, std::string* error);
