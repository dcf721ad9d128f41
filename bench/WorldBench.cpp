// Cost of one world step for five driving, sliding cars over a full skid
// ring, and of scanning a car folder of 1000 car data files.
#include "data/CarData.h"
#include "data/Catalogue.h"
#include "data/Models.h"
#include "host/FrameRate.h"
#include "tools/packlib/ArchiveWriter.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Five cars on bare twelve-joint instances (no OpenGL needed to step them),
// all on stage, with every slot of a 1125-slot ring holding a full mark.
struct BusyWorld {
    CARDATA type;
    std::unique_ptr<MAINCLASS> world = std::make_unique<MAINCLASS>();

    BusyWorld()
    {
        type.maxThrottle = 140;
        type.maxSteer = 250;
        type.steerSpeed = 10;
        type.mass = 1500;
        world->bounds = VECTOR3D{22.09f, 0.0f, 16.57f};
        world->boundsValid = true;
        world->carScale = 0.5f;
        world->numCars = 5;
        world->cars = new ONECAR[5];
        for (int i = 0; i < 5; ++i) {
            ONEMODEL* const model = new ONEMODEL;
            model->numJoints = kCarJointCount;
            model->joints = new SKEL_JOINT[kCarJointCount];
            model->dirty = new uint8_t[kCarJointCount]();
            model->boxMin[0] = -0.5f;
            model->boxMax[0] = 0.5f;
            model->boxMin[2] = -1.0f;
            model->boxMax[2] = 1.0f;
            ONECAR& car = world->cars[i];
            car.model = model;
            car.carData = &type;
            car.Reset(world.get());
            car.frontSlipAngle = 0.6f;  // every wheel lays a mark from the first frame
            car.rearSlipAngle = 0.6f;
        }
        world->AllocateSkids(1125);
        world->fadeSkid = 100;
        for (int i = 0; i < world->numSkids; ++i) {
            // fading never finishes during the run
            for (int j = 0; j < kSkidPairs; ++j) world->UpdateSkid(i, {0, 0, 0}, {1, 0, 0}, 1000.0f, true);
            world->SkidAlpha(world->skids[i], 0) = 1000.0f;
            world->skids[i].fadeIndex = 1;
        }
    }
};

void BM_WorldMove(benchmark::State& state)
{
    srand(1);
    BusyWorld busy;
    for (auto _ : state) {
        busy.world->Move(kFrameInterval, 0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WorldMove);

// A folder of car data files: valid containers holding a token model lump,
// which is all the scan reads.
struct CarFolder {
    std::string path;

    explicit CarFolder(int count)
    {
        char templ[] = "/tmp/tarvo-bench-XXXXXX";
        path = std::string(mkdtemp(templ)) + "/";
        LumpOut model;
        model.bytes = std::vector<uint8_t>(64, 0);
        for (int i = 0; i < count; ++i) {
            CarFileParams params;
            params.name = "Car " + std::to_string(i);
            std::string error;
            WriteFileAtomically(path + "car" + std::to_string(i) + ".car", WriteCarFile(params, {model, model}),
                                &error);
        }
    }
    ~CarFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_BuildDataList(benchmark::State& state)
{
    const CarFolder folder(1000);
    auto world = std::make_unique<CATALOGUE>();
    std::snprintf(world->dataPath, sizeof world->dataPath, "%s", folder.path.c_str());
    std::snprintf(world->dataPath2, sizeof world->dataPath2, "/nonexistent-tarvo-cars/");
    for (auto _ : state) {
        if (!world->BuildDataList() || world->numData != 1000) state.SkipWithError("catalogue incomplete");
    }
}
BENCHMARK(BM_BuildDataList)->Unit(benchmark::kMillisecond);

}  // namespace
