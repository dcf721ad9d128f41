// Encodes the car types' models and paints into car data files.
#include "tools/cargen/CarFiles.h"

#include <algorithm>
#include <cstddef>

#include "platform/PictureCodec.h"
#include "tools/packlib/TgaWriter.h"

bool PaintLump(const Paint& paint, const std::vector<uint8_t>& atlas, LumpOut* lump, std::string* error)
{
    lump->type = paint.lumpType;
    lump->alphaMode = paint.alphaMode;
    if (paint.lumpType != 3) {
        lump->bytes = WriteTga(atlas.data(), kAtlasSize, kAtlasSize, 24, paint.runLength);
        return true;
    }
    // A JPEG paint is turned bottom-up when it is loaded (its top row ends as
    // the texture's last), so it is encoded with the atlas rows reversed.
    const size_t row = static_cast<size_t>(kAtlasSize) * 3;
    std::vector<uint8_t> flipped(atlas.size());
    for (int y = 0; y < kAtlasSize; ++y) {
        std::copy(atlas.begin() + static_cast<std::ptrdiff_t>(y * row), atlas.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                  flipped.begin() + static_cast<std::ptrdiff_t>((kAtlasSize - 1 - y) * row));
    }
    std::vector<unsigned char> bytes;
    if (!EncodeJpeg(flipped.data(), kAtlasSize, kAtlasSize, static_cast<int>(row), 92, &bytes, error)) return false;
    lump->bytes.assign(bytes.begin(), bytes.end());
    return true;
}

bool BuildCarFiles(std::vector<CarFileOut>* out, std::string* error)
{
    for (CarDesign& design : BuildCarDesigns()) {
        std::vector<LumpOut> lumps;
        LumpOut model;
        model.bytes = WriteMs3d(design.mesh.ToMs3d(kAtlasSize, CarSkeleton(design.wheels), CarJointNames()));
        lumps.push_back(model);
        for (const Paint& paint : design.paints) {
            LumpOut lump;
            if (!PaintLump(paint, PaintAtlas(paint, design.layout), &lump, error)) {
                *error = design.fileName + ": paint " + paint.name + ": " + *error;
                return false;
            }
            lumps.push_back(lump);
        }
        out->push_back(CarFileOut{design.fileName, WriteCarFile(design.params, lumps)});
    }
    return true;
}
