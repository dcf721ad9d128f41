// The sky read and decoded on a worker thread while the first frames are
// drawn: the frame thread only uploads its textures and compiles its list.
#include "data/AssetShelf.h"
#include "data/Catalogue.h"
#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/DecodedTexture.h"
#include "image/Texture.h"
#include "platform/BackgroundJobs.h"
#include "world/MainClass.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct SkyDecode {
    MS3D model;  // scaled
    DecodedTextureSet textures;
    bool ok = false;
    bool delivered = false;  // set on the frame thread by the job's completion
};

void MAINCLASS::StartSkyDecode()
{
    if (settings == nullptr || !settings->WANTSKY || skyDecode != nullptr) return;
    char path[kPathSize] = {};
    if (!JoinPath(path, sizeof path, settings->dataPath, "b1.qui")) return;
    // a sky another view loaded is taken from the shelf when due; views whose
    // contexts share nothing share its decode there
    if (shelf != nullptr && (shelf->keepDecoded || SkyOnShelf(path))) return;
    if (skyJobs == nullptr) skyJobs = std::make_shared<JobQueue>();
    const auto decode = std::make_shared<SkyDecode>();
    const std::string file = path;
    skyDecode = decode;
    skyJobs->Post([decode, file](const std::atomic<bool>&) -> JobQueue::Completion {
        decode->ok = DecodeModel(file.c_str(), &decode->model, &decode->textures);
        if (decode->ok) decode->model.Scale(500.0f);
        return [decode] { decode->delivered = true; };
    });
}

bool MAINCLASS::TakeDecodedSky()
{
    const std::shared_ptr<SkyDecode> decode = std::move(skyDecode);
    // The sky comes in at its frame whatever the worker's pace, so that the
    // same seed draws the same pictures; the worker's decodes end by their
    // own deadlines and at a quit signal, so this wait ends too.
    while (!decode->delivered) {
        if (skyJobs->DeliverFinished() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (decode->textures.textures == nullptr) return false;
    const int count = decode->textures.count;
    const bool uploaded = UploadDecodedSet(&decode->textures, false, &skyTextures);
    if (!decode->ok || !uploaded) return false;
    skyList = CompileSky(&decode->model, skyTextures, count);
    return skyList != 0;
}
