// The manifest of the resource archive's pictures (resources/pictures.txt):
// one line per lump with its painter, size and text.
#pragma once

#include <string>
#include <vector>

struct PictureEntry {
    int lump = 0;
    std::string painter;
    int width = 0;
    int height = 0;
    std::string text;  // the rest of the line, may be empty
};

// Reads the manifest; entries come back ordered by lump, and lumps must run
// from 0 without gaps. False with "file:line: reason" on the first problem.
bool ReadManifest(const std::string& path, std::vector<PictureEntry>* entries, std::string* error);
