// An imported car's paints: each material variant, or each picture given on
// the command line, becomes one paint, every paint one texture atlas with the
// same layout, so that one set of texture coordinates serves them all.
#pragma once

#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/GltfImport.h"

#include <array>
#include <string>
#include <vector>

struct PaintAtlas {
    int size = 0;                                        // the atlas is size x size texels
    std::vector<std::vector<std::array<float, 2>>> uvs;  // per part, per vertex: (s, t) with t down the atlas
    std::vector<LumpOut> paints;                         // one TGA lump per paint
    std::vector<std::string> notes;
};

bool BuildPaints(const GltfScene& scene, const ImportOptions& options, PaintAtlas* atlas, std::string* error);
