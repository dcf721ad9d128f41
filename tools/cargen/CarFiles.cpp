// Encodes the car types' models and paints into car data files.
#include "tools/cargen/CarFiles.h"

#include "tools/packlib/TgaWriter.h"

LumpOut PaintLump(const Paint& paint, const std::vector<uint8_t>& atlas)
{
    LumpOut lump;
    lump.type = 1;
    lump.alphaMode = paint.alphaMode;
    lump.bytes = WriteTga(atlas.data(), kAtlasSize, kAtlasSize, 24, paint.runLength);
    return lump;
}

std::vector<CarFileOut> BuildCarFiles()
{
    std::vector<CarFileOut> out;
    for (CarDesign& design : BuildCarDesigns()) {
        std::vector<LumpOut> lumps;
        LumpOut model;
        model.bytes = WriteMs3d(design.mesh.ToMs3d(kAtlasSize, CarSkeleton(design.wheels), CarJointNames()));
        lumps.push_back(model);
        for (const Paint& paint : design.paints) lumps.push_back(PaintLump(paint, PaintAtlas(paint, design.layout)));
        out.push_back(CarFileOut{design.fileName, WriteCarFile(design.params, lumps)});
    }
    return out;
}
