// What a car-type thumbnail of the settings window costs: the file's check,
// the whole draw as one call, and the part of it that must run on the
// window's thread (the rest runs on the job queue's workers).
#include "data/CarCheck.h"
#include "host/CarThumbnails.h"
#include "host/Showroom.h"
#include "host/ThumbnailCar.h"
#include "platform/Surface.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string CarFile()
{
    const char* share = std::getenv("TARVO_SHARE_DIR");
    return std::string(share != nullptr ? share : TARVO_BENCH_SHARE_DIR) + "/coupe.car";
}

bool MakeContextCurrent()
{
    static HostSurface surface = [] {
        std::string error;
        return CreateEglSurface(kThumbnailWidth, kThumbnailHeight, &error);
    }();
    return surface.valid() && surface.MakeCurrent();
}

void BM_CheckCarFile(benchmark::State& state)
{
    const std::string file = CarFile();
    for (auto _ : state) {
        if (!CheckCarFile(file).usable) return state.SkipWithError("coupe.car is refused");
    }
}
BENCHMARK(BM_CheckCarFile)->Unit(benchmark::kMillisecond);

// Everything on one thread, as the window once did between two frames.
void BM_DrawCarThumbnail(benchmark::State& state)
{
    if (!MakeContextCurrent()) return state.SkipWithError("no headless OpenGL");
    const std::string file = CarFile();
    std::vector<unsigned char> rgb;
    for (auto _ : state) {
        int paints = 0;
        std::string error;
        if (!DrawCarThumbnail(file, kThumbnailWidth, kThumbnailHeight, &rgb, &paints, &error))
            return state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_DrawCarThumbnail)->Unit(benchmark::kMillisecond);

// The part of a thumbnail that runs on a worker.
void BM_ReadThumbnailCar(benchmark::State& state)
{
    const std::string file = CarFile();
    for (auto _ : state) {
        ThumbnailCar car;
        std::string error;
        if (!ReadThumbnailCar(file, &car, &error)) return state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_ReadThumbnailCar)->Unit(benchmark::kMillisecond);

// What is left for the window's thread between two frames.
void BM_DrawThumbnailCar(benchmark::State& state)
{
    if (!MakeContextCurrent()) return state.SkipWithError("no headless OpenGL");
    const std::string file = CarFile();
    std::vector<unsigned char> rgb;
    for (auto _ : state) {
        state.PauseTiming();
        ThumbnailCar car;
        std::string error;
        const bool read = ReadThumbnailCar(file, &car, &error);
        state.ResumeTiming();
        if (!read || !DrawThumbnailCar(&car, kThumbnailWidth, kThumbnailHeight, &rgb, &error))
            return state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_DrawThumbnailCar)->Unit(benchmark::kMillisecond);

}  // namespace
