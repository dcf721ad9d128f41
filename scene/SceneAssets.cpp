// The scene's resource textures: loaded once per group of contexts that share
// objects, and held by every scene of the process that draws with them.
#include "data/AssetShelf.h"
#include "image/ResourceTextures.h"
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
        loaded = LoadTexturesFromDataFile(archive, &textureSet->textures, &textureSet->count);
        // a half-loaded set stays this scene's own
        if (loaded && shelf != nullptr && shareGroup != 0) shelf->Put(key, textureSet);
    }
    textures = textureSet->textures;
    textureCount = textureSet->count;
    return loaded;
}

void SSMAIN::ReleaseResourceTextures()
{
    textures = nullptr;
    textureCount = 0;  // the overlay indexes the array by this count
    textureSet.reset();
}
