// A world's car types and sky taken from the process's shelf when another
// view has already loaded them for contexts that share objects with this one.
#include "data/AssetShelf.h"
#include "data/CarData.h"
#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/DecodedTexture.h"
#include "image/Texture.h"
#include "world/MainClass.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

// The sky as read from its archive, for contexts that share no objects.
struct DecodedSky {
    MS3D model;  // scaled
    DecodedTextureSet textures;
};

// The sky's textures and display list, held by every world that draws it.
struct SkyAsset {
    Texture* textures = nullptr;  // owned
    uint32_t list = 0;            // owned
    std::shared_ptr<DecodedSky> decoded;  // kept for the other share groups, or null

    SkyAsset() = default;
    ~SkyAsset()
    {
        delete[] textures;
        if (list != 0) glDeleteLists(list, 1);
    }
    SkyAsset(const SkyAsset&) = delete;
    SkyAsset& operator=(const SkyAsset&) = delete;
};

std::string SkyDetail(const SkyPictures& pictures)
{
    std::string detail = pictures.halvings == 0 ? std::string() : "halved " + std::to_string(pictures.halvings);
    return pictures.fullColour ? detail + " full colour" : detail;
}

bool MAINCLASS::LoadType(CARINFO* entry)
{
    if (entry->loaded) return true;
    if (shelf == nullptr || shareGroup == 0) return entry->LoadData(entry->folder, carScale);

    // the scale is part of the type: its model is scaled as it is read
    char scale[32] = {};
    std::snprintf(scale, sizeof scale, "%a", static_cast<double>(carScale));
    const std::string path = std::string(entry->folder) + entry->fileName;
    const std::string key = AssetKey("car", shareGroup, path, scale);
    if (std::shared_ptr<CARDATA> type = shelf->Find<CARDATA>(key)) {
        entry->data = type;
        entry->refusal.clear();
        entry->loaded = true;
        return true;
    }
    if (!shelf->keepDecoded) {
        if (!entry->LoadData(entry->folder, carScale)) return false;
    } else {
        // read once for the whole process, built once per share group
        const std::shared_ptr<DecodedCarType> decoded =
            shelf->FindOrPut<DecodedCarType>(AssetKey("decoded car", 0, path, scale), [&] {
                std::shared_ptr<DecodedCarType> read;
                return entry->LoadData(entry->folder, carScale, &read) ? read : nullptr;
            });
        if (decoded == nullptr) return false;
        if (!entry->loaded) {
            // another view read it: only this group's upload is left
            std::unique_ptr<CARDATA> type(new (std::nothrow) CARDATA);
            if (type == nullptr || !type->Build(decoded.get(), true)) return false;
            entry->data = std::move(type);
            entry->refusal.clear();
            entry->loaded = true;
        }
        entry->decoded = decoded;
    }
    shelf->Put(key, entry->data);
    return true;
}

bool MAINCLASS::TakeSharedSky(const char* path)
{
    if (shelf == nullptr || shareGroup == 0) return false;
    sharedSky = shelf->Find<SkyAsset>(AssetKey("sky", shareGroup, path, SkyDetail(skyPictures)));
    if (sharedSky == nullptr && shelf->keepDecoded) BuildSkyFromDecoded(path);
    if (sharedSky == nullptr) return false;
    skyTextures = sharedSky->textures;
    skyList = sharedSky->list;
    return true;
}

bool MAINCLASS::SkyOnShelf(const char* path) const
{
    return shelf != nullptr && shelf->Find<SkyAsset>(AssetKey("sky", shareGroup, path, SkyDetail(skyPictures))) != nullptr;
}

void MAINCLASS::BuildSkyFromDecoded(const char* path)
{
    // read once for the whole process, built once per share group
    const std::shared_ptr<DecodedSky> decoded =
        shelf->FindOrPut<DecodedSky>(AssetKey("decoded sky", 0, path, SkyDetail(skyPictures)), [&] {
            std::shared_ptr<DecodedSky> sky(new (std::nothrow) DecodedSky);
            if (sky == nullptr || !DecodeSky(path, &sky->model, &sky->textures, skyPictures)) return std::shared_ptr<DecodedSky>();
            return sky;
        });
    if (decoded == nullptr) return;
    auto sky = std::shared_ptr<SkyAsset>(new (std::nothrow) SkyAsset);
    if (sky == nullptr) return;
    sky->decoded = decoded;
    if (!UploadDecodedSet(&decoded->textures, true, &sky->textures)) return;
    sky->list = CompileSky(&decoded->model, sky->textures, decoded->textures.count);
    if (sky->list == 0) return;
    sharedSky = sky;
    shelf->Put(AssetKey("sky", shareGroup, path, SkyDetail(skyPictures)), sharedSky);
}

void MAINCLASS::ShareSky(const char* path)
{
    if (shelf == nullptr || shareGroup == 0) return;
    sharedSky = std::shared_ptr<SkyAsset>(new (std::nothrow) SkyAsset);
    if (sharedSky == nullptr) return;  // the sky stays this world's own
    sharedSky->textures = skyTextures;
    sharedSky->list = skyList;
    shelf->Put(AssetKey("sky", shareGroup, path, SkyDetail(skyPictures)), sharedSky);
}
