// Writes the fuzz targets' seed corpora with the project's own writers:
// archives, TGA images and MS3D models, small and valid, one file each.
// Usage: tarvo-fuzz-seeds FOLDER (makes FOLDER/archives, FOLDER/tga, FOLDER/ms3d, FOLDER/cardata).
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

bool Put(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::string error;
    std::filesystem::create_directories(folder);
    if (WriteFileAtomically((folder / name).string(), bytes, &error)) return true;
    std::fprintf(stderr, "tarvo-fuzz-seeds: %s\n", error.c_str());
    return false;
}

Bytes Tga(int width, int height, int bpp, bool runLength)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        const int v = i < width ? 40 : i * 9;  // a run in the first row
        for (int c = 0; c < bpp / 8; ++c) pixels.push_back(static_cast<uint8_t>(v + c * 50));
    }
    return WriteTga(pixels.data(), width, height, bpp, runLength);
}

Bytes Model()
{
    Ms3dModelOut m;
    m.vertices.resize(4);
    m.vertices[1].position[0] = 1.0f;
    m.vertices[2].position[2] = 1.0f;
    m.vertices[3].position[1] = 1.0f;
    m.vertices[3].boneId = 1;
    for (int i = 0; i < 2; ++i) {
        Ms3dTriangleOut t;
        t.vertexIndices[0] = 0;
        t.vertexIndices[1] = static_cast<uint16_t>(1 + i);
        t.vertexIndices[2] = static_cast<uint16_t>(2 + i);
        m.triangles.push_back(t);
    }
    Ms3dGroupOut g;
    g.name = "body";
    g.triangleIndices = {0, 1};
    g.materialIndex = 0;
    m.groups.push_back(g);
    Ms3dMaterialOut mat;
    mat.name = "paint";
    mat.texture = "paint.tga";
    m.materials.push_back(mat);
    Ms3dJointOut root;
    root.name = "root";
    Ms3dJointOut wheel;
    wheel.name = "wheel";
    wheel.parentName = "root";
    wheel.position[0] = 0.5f;
    wheel.rotKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 0.0f, 0.0f}}};
    wheel.transKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}};
    m.joints = {root, wheel};
    m.totalFrames = 24;
    return WriteMs3d(m);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvo-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const Bytes model = Model();
    bool ok = true;
    ok &= Put(root / "tga", "raw24.tga", Tga(4, 3, 24, false));
    ok &= Put(root / "tga", "raw32.tga", Tga(3, 2, 32, false));
    ok &= Put(root / "tga", "rle24.tga", Tga(5, 4, 24, true));
    ok &= Put(root / "tga", "rle32.tga", Tga(4, 4, 32, true));
    ok &= Put(root / "ms3d", "model.ms3d", model);

    const std::vector<LumpOut> lumps = {{model, 0, 0}, {Tga(2, 2, 24, true), 1, 1}, {Tga(2, 1, 32, false), 1, 0},
                                        {Bytes{0xFF, 0xD8, 0xFF, 0xD9}, 3, 0}};
    CarFileParams car;
    car.name = "Seed car";
    ok &= Put(root / "archives", "seed.car", WriteCarFile(car, lumps));
    ok &= Put(root / "archives", "seed.pak", WriteResourceArchive(lumps));
    ok &= Put(root / "archives", "empty.pak", WriteResourceArchive({}));

    // whole car types: the fixture car with TGA paints, and one with a JPEG paint
    ok &= Put(root / "cardata", "box.car", CarFileBytes("Box", 2));
    const unsigned char rgb[4 * 4 * 3] = {200, 40, 40};
    std::vector<unsigned char> jpeg;
    std::string error;
    if (EncodeJpeg(rgb, 4, 4, 12, 80, &jpeg, &error)) {
        const std::vector<uint8_t> carModel = CarModelBytes();
        ok &= Put(root / "cardata", "jpeg.car",
                  WriteCarFile(car, {{carModel, 0, 0}, {Bytes(jpeg.begin(), jpeg.end()), 3, 2}}));
    }
    return ok ? 0 : 1;
}
