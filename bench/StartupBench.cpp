// What a start costs before the first cars drive: the scene's set-up with
// Tarvo's own resource archive, one bundled car type loaded, and the sky
// archive read, each in a headless OpenGL context.
#include "data/CarData.h"
#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/Texture.h"
#include "platform/Surface.h"
#include "scene/SSMain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both callers that join a file name and those that pass a folder rely on the trailing slash:
// "/opt/share" gives "/opt/share/", and BM_LoadSky then forms "/opt/share/b1.qui".
std::string ShareFolder()
{
    const char* share = std::getenv("TARVO_SHARE_DIR");
    return std::string(share != nullptr ? share : TARVO_BENCH_SHARE_DIR) + "/";
}

bool MakeContextCurrent()
{
    // Created on the first call and shared by every benchmark here, so its cost stays outside the
    // timed loops; a failed creation is kept too and not retried.
    static HostSurface surface = [] {
        std::string error;
        return CreateEglSurface(64, 64, &error);
    }();
    return surface.valid() && surface.MakeCurrent();
}

void BM_SceneSetup(benchmark::State& state)
{
    if (!MakeContextCurrent()) return state.SkipWithError("no headless OpenGL");
    const std::string folder = ShareFolder();
    for (auto _ : state) {
        // Settings and scene are new in each pass, so their construction, Cleanup and destruction
        // count in the measured time.
        SETTINGS settings;
        SSMAIN scene;
        if (!scene.Setup(false, 1280, 720, &settings, folder.c_str())) return state.SkipWithError("no resources");
        scene.Cleanup();
    }
}
BENCHMARK(BM_SceneSetup)->Unit(benchmark::kMillisecond);

void BM_LoadCarType(benchmark::State& state)
{
    if (!MakeContextCurrent()) return state.SkipWithError("no headless OpenGL");
    const std::string folder = ShareFolder();
    for (auto _ : state) {
        CARINFO entry;
        std::strcpy(entry.folder, folder.c_str());
        std::strcpy(entry.fileName, "hatchback.car");
        // Returning at once matters: after SkipWithError the timing loop must not go on.
        if (!entry.LoadData(entry.folder, 0.5f)) return state.SkipWithError("hatchback.car did not load");
    }
}
BENCHMARK(BM_LoadCarType)->Unit(benchmark::kMillisecond);

void BM_LoadSky(benchmark::State& state)
{
    if (!MakeContextCurrent()) return state.SkipWithError("no headless OpenGL");
    // Not const, so that path.data() yields a writable char pointer.
    std::string path = ShareFolder() + "b1.qui";
    for (auto _ : state) {
        MS3D model;
        Texture* textures = nullptr;
        int count = 0;
        if (!LoadModel(path.data(), &model, &textures, &count)) return state.SkipWithError("b1.qui did not load");
        // The caller owns the texture array; without this, each pass would leak one.
        delete[] textures;
    }
}
BENCHMARK(BM_LoadSky)->Unit(benchmark::kMillisecond);

}  // namespace
