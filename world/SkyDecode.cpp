// The sky's one load path: its archive, read and decoded (on a worker thread
// while the first frames are drawn, or on the frame thread when it was not
// started early), then uploaded and compiled on the frame thread.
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

namespace {
constexpr const char* kSkyArchive = "b1.qui";  // beside the resource textures
constexpr float kSkyScale = 500.0f;            // the model's units to the world's
}  // namespace

bool SkyArchivePath(const SETTINGS& settings, char (&path)[kPathSize])
{
    return JoinPath(path, sizeof path, settings.dataPath, kSkyArchive);
}

bool DecodeSky(const char* path, MS3D* model, DecodedTextureSet* textures)
{
    if (!DecodeModel(path, model, textures)) return false;
    model->Scale(kSkyScale);
    return true;
}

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
    if (!SkyArchivePath(*settings, path)) return;
    // a sky another view loaded is taken from the shelf when due; views whose
    // contexts share nothing share its decode there
    if (shelf != nullptr && (shelf->keepDecoded || SkyOnShelf(path))) return;
    if (skyJobs == nullptr) skyJobs = std::make_shared<JobQueue>();
    const auto decode = std::make_shared<SkyDecode>();
    const std::string file = path;
    skyDecode = decode;
    skyJobs->Post([decode, file](const std::atomic<bool>&) -> JobQueue::Completion {
        decode->ok = DecodeSky(file.c_str(), &decode->model, &decode->textures);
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
    return BuildSky(decode->ok, &decode->model, &decode->textures);
}

bool MAINCLASS::BuildSky(bool decoded, MS3D* model, DecodedTextureSet* textures)
{
    // what was decoded is uploaded also after a failure, and released with it
    const bool uploaded = textures->textures != nullptr && UploadDecodedSet(textures, false, &skyTextures);
    if (decoded && uploaded) skyList = CompileSky(model, skyTextures, textures->count);
    if (skyList != 0) return true;
    delete[] skyTextures;
    skyTextures = nullptr;
    return false;
}
