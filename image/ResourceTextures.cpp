// Resource archives into textures and the sky model. TGA lumps are decoded
// straight from the archive's stream; picture lumps are read whole, decoded
// and released at once.
#include "image/ResourceTextures.h"

#include "data/MilkshapeModel.h"
#include "data/ResFile.h"
#include "image/JPGLoader.h"
#include "image/TGALoader.h"
#include "image/Texture.h"

#include <new>

namespace {
constexpr uint32_t kTgaLump = 1;
constexpr uint32_t kPictureLump = 3;

bool LoadLumpTexture(RESFILE* archive, int lump, Texture* t)
{
    const RESFILE_LUMP& entry = archive->lumps[lump];
    if (entry.type == kTgaLump) {
        return archive->SeekLump(lump) && LoadTGA2(t, &archive->stream) &&
               BuildTexture(t, static_cast<int>(entry.alphaMode));
    }
    if (entry.type == kPictureLump) {
        void* bytes = nullptr;
        if (!archive->LoadData(lump, &bytes)) return false;
        const bool built = BuildJPGTexture(t, bytes, static_cast<long>(entry.size), static_cast<int>(entry.alphaMode));
        delete[] static_cast<unsigned char*>(bytes);
        return built;
    }
    return true;  // not an image: the slot stays empty
}

// Textures for lumps first .. lumpCount - 1, stored in *texturesOut before any
// is decoded so that the caller can release what a failure leaves.
bool LoadLumpTextures(RESFILE* archive, int first, Texture** texturesOut, int* countOut)
{
    const int count = static_cast<int>(archive->header.lumpCount) - first;
    *countOut = count;
    *texturesOut = new (std::nothrow) Texture[count];
    if (*texturesOut == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (!LoadLumpTexture(archive, first + i, &(*texturesOut)[i])) return false;
    }
    return true;
}
}  // namespace

TextureSet::~TextureSet()
{
    delete[] textures;  // the names go with the context current at the time
    textures = nullptr;
    count = 0;
}

bool LoadTexturesFromDataFile(const char* path, Texture** texturesOut, int* countOut)
{
    RESFILE archive;
    if (!archive.Open(path)) return false;
    const bool ok = LoadLumpTextures(&archive, 0, texturesOut, countOut);
    archive.Close();
    return ok;
}

bool LoadModel(const char* path, MS3D* model, Texture** texturesOut, int* countOut)
{
    if (model == nullptr) return false;
    RESFILE archive;
    if (!archive.Open(path)) return false;
    if (!archive.SeekLump(0) || !model->LoadFromFStream(&archive.stream)) {
        archive.Close();
        return false;
    }
    const bool ok = LoadLumpTextures(&archive, 1, texturesOut, countOut);
    archive.Close();
    return ok;
}
