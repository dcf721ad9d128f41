// The scene's own textures and the sky model, unpacked from resource archives:
// every image lump becomes one texture, lump number for texture index.
#pragma once

#include "platform/PictureCodec.h"

#include <memory>

struct DecodedTextureSet;
struct MS3D;
struct Texture;

// An archive's textures as one thing that several scenes may hold.
struct TextureSet {
    Texture* textures = nullptr;  // count textures, owned
    int count = 0;
    std::shared_ptr<DecodedTextureSet> decoded;  // kept for contexts that share no objects, or null

    TextureSet() = default;
    ~TextureSet();
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;
};

// Every lump of the archive into one texture: *texturesOut gets a new[] array
// of *countOut textures (the caller destroys it, also after a failure). TGA
// lumps (type 1) and picture lumps (type 3) are uploaded; other lumps leave
// their texture empty.
bool LoadTexturesFromDataFile(const char* path, Texture** texturesOut, int* countOut);

// Lump 0 into model, every further lump into texture lump - 1, as above.
bool LoadModel(const char* path, MS3D* model, Texture** texturesOut, int* countOut);

// The same two, decoded only, for several contexts to upload (DecodedTexture.h);
// the model's pictures at the size wanted rules (JPEG lumps only). One at a
// time, only the largest picture lump is decoded here and the others at their
// upload, after it: a picture's pixels are then never held beside a larger
// one's and its texture. form asks the model's opaque pictures to be packed
// at 2 bytes a texel (RowForm).
bool DecodeTexturesFromDataFile(const char* path, DecodedTextureSet* out);
bool DecodeModel(const char* path, MS3D* model, DecodedTextureSet* out, const SizeWanted& wanted = SizeWanted{},
                 bool oneAtATime = false, RowForm form = RowForm::Channels8);
