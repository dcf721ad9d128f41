// Resource-archive fixture built with the writers library.
#include "support/SceneFixtures.h"

#include "support/TestSupport.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <vector>

// Each lump is encoded to TGA in memory and the finished archive goes through the TempDir, which
// makes the folder and deletes it with itself, so the returned path is good only while dir lives.
std::string WriteResourceFolder(const TempDir& dir, const std::string& folder, int lumps)
{
    std::vector<LumpOut> out;
    for (int i = 0; i < lumps; ++i) {
        std::vector<uint8_t> pixels(8 * 8 * 4, static_cast<uint8_t>(20 * i));
        // Every fourth byte is alpha, kept opaque whatever the grey.
        for (size_t p = 3; p < pixels.size(); p += 4) pixels[p] = 255;
        LumpOut lump;
        lump.bytes = WriteTga(pixels.data(), 8, 8, 32, false);
        lump.type = 1;
        out.push_back(std::move(lump));
    }
    const std::vector<uint8_t> archive = WriteResourceArchive(out);
    dir.Write(folder + "/quillmoor.works", std::vector<unsigned char>(archive.begin(), archive.end()));
    return dir.File(folder);
}
