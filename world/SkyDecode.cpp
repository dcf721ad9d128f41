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
// The sky's pictures hold at least 10.2 texels a degree (its horizon band:
// 4096 across 360 degrees, 512 over 50; the dome has 17); a view h pixels
// high over the scene's 45-degree field shows (h / 2) / tan(22.5 degrees)
// pixels a radian at its centre, 0.0211 h a degree. A halving is taken
// while a texel is left for every pixel, at most three (JPEG's own scales),
// and no picture's shorter side goes below 256: the model's coordinates
// keep 1/256 from each edge, a texel at that size.
constexpr double kSkyTexelsPerDegree = 10.24;
constexpr double kViewPixelsPerDegreePerRow = 0.02107;
constexpr int kSkyHalvingsAtMost = 3;
constexpr int kSkyShortestSide = 256;
}  // namespace

int SkyHalvingsFor(int viewHeight)
{
    if (viewHeight <= 0) return 0;
    const double texelsPerPixel = kSkyTexelsPerDegree / (kViewPixelsPerDegreePerRow * viewHeight);
    int halvings = 0;
    while (halvings < kSkyHalvingsAtMost && texelsPerPixel >= static_cast<double>(2 << halvings)) ++halvings;
    return halvings;
}

bool SkyArchivePath(const SETTINGS& settings, char (&path)[kPathSize])
{
    return JoinPath(path, sizeof path, settings.dataPath, kSkyArchive);
}

bool DecodeSky(const char* path, MS3D* model, DecodedTextureSet* textures, const SkyPictures& pictures,
               bool oneAtATime)
{
    // The sky's pictures are smooth gradients, opaque and the largest of the
    // scene: packed at 2 bytes a texel, with a dither that keeps them from
    // banding, they look the same and take half the memory of Mesa's 4.
    const RowForm form = pictures.fullColour ? RowForm::Channels8 : RowForm::Rgb565BottomUp;
    if (!DecodeModel(path, model, textures, SizeWanted::Halved(pictures.halvings, kSkyShortestSide), oneAtATime,
                     form))
        return false;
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
    const SkyPictures pictures = skyPictures;
    skyDecode = decode;
    skyJobs->Post([decode, file, pictures](const std::atomic<bool>&) -> JobQueue::Completion {
        // the dome now, the smaller pictures at the upload, after the dome's
        decode->ok = DecodeSky(file.c_str(), &decode->model, &decode->textures, pictures, true);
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
