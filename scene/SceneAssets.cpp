// The scene's resource textures: loaded once per group of contexts that share
// objects, and held by every scene of the process that draws with them.
#include "data/AssetShelf.h"
#include "data/ResourceTextures.h"
#include "image/DecodedTexture.h"
#include "scene/SSMain.h"

#include <new>
#include <string>

bool SSMAIN::LoadResourceTextures(const char* archive)
{
    const std::string key = shelf != nullptr ? AssetKey("textures", shareGroup, archive, "") : std::string();
    if (shelf != nullptr && shareGroup != 0) textureSet = shelf->Find<TextureSet>(key);
    bool loaded = textureSet != nullptr;
    if (!loaded) {
        textureSet = std::shared_ptr<TextureSet>(new (std::nothrow) TextureSet);
        if (textureSet == nullptr) return false;
        if (shelf != nullptr && shelf->keepDecoded)
            loaded = UploadSharedDecode(archive);
        else
            loaded = LoadTexturesFromDataFile(archive, &textureSet->textures, &textureSet->count);
        // a half-loaded set stays this scene's own
        if (loaded && shelf != nullptr && shareGroup != 0) shelf->Put(key, textureSet);
    }
    textures = textureSet->textures;
    textureCount = textureSet->count;
    return loaded;
}

bool SSMAIN::UploadSharedDecode(const char* archive)
{
    // read once for the whole process, uploaded once per share group
    const std::shared_ptr<DecodedTextureSet> decoded =
        shelf->FindOrPut<DecodedTextureSet>(AssetKey("decoded textures", 0, archive, ""), [&] {
            auto set = std::make_shared<DecodedTextureSet>();
            return DecodeTexturesFromDataFile(archive, set.get()) ? set : nullptr;
        });
    // an archive that does not decode whole is loaded as a single view loads it
    if (decoded == nullptr) return LoadTexturesFromDataFile(archive, &textureSet->textures, &textureSet->count);
    textureSet->count = decoded->count;
    textureSet->decoded = decoded;
    return UploadDecodedSet(decoded.get(), true, &textureSet->textures);
}

void SSMAIN::ReleaseResourceTextures()
{
    textures = nullptr;
    textureCount = 0;  // the overlay indexes the array by this count
    textureSet.reset();
}
