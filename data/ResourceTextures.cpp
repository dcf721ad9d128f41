// Resource archives into textures and the sky model. TGA lumps are decoded
// straight from the archive's stream; picture lumps are read whole, decoded
// and released at once. Every lump is decoded before any is uploaded.
#include "data/ResourceTextures.h"

#include "data/MilkshapeModel.h"
#include "data/ResFile.h"
#include "image/DecodedTexture.h"
#include "image/Texture.h"
#include "platform/DecodeFailures.h"

#include <new>
#include <string>

namespace {
constexpr uint32_t kTgaLump = 1;
constexpr uint32_t kPictureLump = 3;

// A picture lump that fails is said once, under the archive's path and the
// lump's number: a texture lost without a word changes the scene unseen.
// A picture lump left encoded is read whole and decoded at its upload.
bool DecodeLumpTexture(RESFILE* archive, const char* path, int lump, const SizeWanted& wanted, RowForm form,
                       bool leaveEncoded, DecodedTexture* t)
{
    const RESFILE_LUMP& entry = archive->lumps[lump];
    const std::string what = std::string(path) + ", lump " + std::to_string(lump);
    if (entry.type == kTgaLump) {
        const bool decoded =
            archive->SeekLump(lump) && DecodeTgaTexture(&archive->stream, static_cast<int>(entry.alphaMode), t);
        // the decoder's alert says why; counted for the run's end as a picture lump is
        if (!decoded) NoteDecodeFailure(what, "", false);
        return decoded;
    }
    if (entry.type == kPictureLump) {
        void* bytes = nullptr;
        if (!archive->LoadData(lump, &bytes)) return false;
        if (leaveEncoded) {
            const auto* b = static_cast<const unsigned char*>(bytes);
            t->kind = DecodedTexture::Kind::Picture;
            t->encoded.assign(b, b + entry.size);
            t->wanted = wanted;
            t->form = form;
            t->name = what;
            delete[] static_cast<unsigned char*>(bytes);
            return true;
        }
        std::string why;
        const bool decoded = DecodePictureTexture(bytes, static_cast<long>(entry.size), t, &why, wanted, form);
        delete[] static_cast<unsigned char*>(bytes);
        if (!decoded) NoteDecodeFailure(what, why);
        return decoded;
    }
    return true;  // not an image: the slot stays empty
}

// Lumps first .. lumpCount - 1 decoded, in lump order until one fails; one
// at a time: the largest picture lump decoded, the others left encoded.
bool DecodeLumpTextures(RESFILE* archive, const char* path, int first, const SizeWanted& wanted, RowForm form,
                        bool oneAtATime, DecodedTextureSet* out)
{
    const int count = static_cast<int>(archive->header.lumpCount) - first;
    out->count = count > 0 ? count : 0;
    out->textures.reset(new (std::nothrow) DecodedTexture[out->count > 0 ? out->count : 1]);
    if (out->textures == nullptr) {
        out->count = 0;
        return false;
    }
    int largest = -1;
    for (int i = 0; i < out->count && oneAtATime; ++i) {
        const RESFILE_LUMP& entry = archive->lumps[first + i];
        if (entry.type == kPictureLump && (largest < 0 || entry.size > archive->lumps[first + largest].size))
            largest = i;
    }
    for (int i = 0; i < out->count; ++i) {
        const bool leaveEncoded = oneAtATime && i != largest;
        if (!DecodeLumpTexture(archive, path, first + i, wanted, form, leaveEncoded, &out->textures[i])) return false;
    }
    return true;
}

// Uploads what was decoded (also before a failure), so that the caller has
// count textures to index and release; nothing when no lump was reached.
bool UploadAll(bool decoded, DecodedTextureSet* set, Texture** texturesOut, int* countOut)
{
    if (set->textures == nullptr) return false;  // the archive or its model could not be read
    *countOut = set->count;
    const bool uploaded = UploadDecodedSet(set, false, texturesOut);
    return decoded && uploaded;
}
}  // namespace

TextureSet::~TextureSet()
{
    delete[] textures;  // the names go with the context current at the time
    textures = nullptr;
    count = 0;
}

bool DecodeTexturesFromDataFile(const char* path, DecodedTextureSet* out)
{
    RESFILE archive;
    if (!archive.Open(path)) return false;
    const bool ok = DecodeLumpTextures(&archive, path, 0, SizeWanted{}, RowForm::Channels8, false, out);
    archive.Close();
    return ok;
}

bool DecodeModel(const char* path, MS3D* model, DecodedTextureSet* out, const SizeWanted& wanted, bool oneAtATime,
                 RowForm form)
{
    if (model == nullptr) return false;
    RESFILE archive;
    if (!archive.Open(path)) return false;
    if (!archive.SeekLump(0) || !model->LoadFromFStream(&archive.stream)) {
        archive.Close();
        return false;
    }
    const bool ok = DecodeLumpTextures(&archive, path, 1, wanted, form, oneAtATime, out);
    archive.Close();
    return ok;
}

bool LoadTexturesFromDataFile(const char* path, Texture** texturesOut, int* countOut)
{
    DecodedTextureSet set;
    const bool decoded = DecodeTexturesFromDataFile(path, &set);
    return UploadAll(decoded, &set, texturesOut, countOut);
}

bool LoadModel(const char* path, MS3D* model, Texture** texturesOut, int* countOut)
{
    DecodedTextureSet set;
    const bool decoded = DecodeModel(path, model, &set);
    return UploadAll(decoded, &set, texturesOut, countOut);
}
