// Fixtures for scene and host tests: a resource archive of small textures
// written by the project's own writers, so a scene's Setup can succeed without
// the generated resources.
#pragma once

#include <string>

class TempDir;

// Writes folder/quillmoor.works with `lumps` 8 x 8 TGA textures (lump i filled
// with grey level 20 i) and returns the folder, without a trailing '/'.
std::string WriteResourceFolder(const TempDir& dir, const std::string& folder, int lumps = 10);
