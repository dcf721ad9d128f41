// Parser of the picture manifest: blank lines and '#' comments are skipped.
#include "tools/resgen/Manifest.h"

#include <algorithm>
#include <fstream>
#include <sstream>

// Loads the list in stages: each line is parsed and range-checked, the entries are sorted by lump,
// and the numbering is then compared with their positions. A failure after the file has opened can
// leave entries partly filled, so use them only when the result is true. Painter names are stored
// unchecked.
bool ReadManifest(const std::string& path, std::vector<PictureEntry>* entries, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = path + ": cannot be opened";
        return false;
    }
    entries->clear();
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        PictureEntry entry;
        if (!(fields >> entry.lump >> entry.painter >> entry.width >> entry.height)) {
            *error = path + ":" + std::to_string(lineNumber) + ": expected lump, painter, width and height";
            return false;
        }
        // Up to 16384 on a side: the largest texture Mesa's software renderer takes.
        if (entry.lump < 0 || entry.width <= 0 || entry.height <= 0 || entry.width > 16384 || entry.height > 16384) {
            *error = path + ":" + std::to_string(lineNumber) + ": lump or size out of range";
            return false;
        }
        // The formatted reads stop right after the height, so this takes the rest of the line with
        // its inner spaces; if nothing follows, text stays empty.
        std::getline(fields, entry.text);
        const size_t start = entry.text.find_first_not_of(" \t");
        const size_t end = entry.text.find_last_not_of(" \t\r");
        entry.text = start == std::string::npos ? std::string() : entry.text.substr(start, end - start + 1);
        entries->push_back(entry);
    }
    std::sort(entries->begin(), entries->end(),
              [](const PictureEntry& a, const PictureEntry& b) { return a.lump < b.lump; });
    // Once sorted, entry i must hold lump i. Lumps 0, 2 fail at index 1; lumps 0, 1, 1, 3 fail at
    // index 2, and the message names that index.
    for (size_t i = 0; i < entries->size(); ++i) {
        if ((*entries)[i].lump != static_cast<int>(i)) {
            *error = path + ": lump " + std::to_string(i) + " is missing or given twice";
            return false;
        }
    }
    // An empty list passes the loop above, so it needs its own test.
    if (entries->empty()) {
        *error = path + ": no pictures";
        return false;
    }
    return true;
}
