// A running world allocates nothing per frame: every form of operator new is
// replaced in this test program by one that counts, and a few hundred frames
// of stepping and drawing five cars with their skid marks must count zero.
// OpenGL's own C allocations inside the driver are not ours and not counted.
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "world/Camera.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {
std::atomic<long> gAllocations{0};

void* Counted(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(size_t size)
{
    void* const p = Counted(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size)
{
    void* const p = Counted(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class FrameAllocationTest : public GlTest {};

TEST_F(FrameAllocationTest, FramesOfARunningWorldAllocateNothing)
{
    TempDir resources;
    resources.Write("a.car", CarFileBytes("Alpha", 2));
    CarFileParams quick;
    quick.name = "Quick";
    quick.maxThrottle = 200;
    quick.mass = 800;
    resources.Write("q.car", CarFileBytes(quick));
    resources.Write("b1.qui", SkyArchiveBytes());
    auto settings = std::make_unique<SETTINGS>();
    settings->NUM_CARS = 5;
    settings->NUM_SKIDS = 200;  // small enough for the ring to wrap during the run
    settings->CARSIZE = 50;
    settings->WANTSKY = true;
    std::snprintf(settings->dataPath, sizeof settings->dataPath, "%s/", resources.path().c_str());
    std::snprintf(settings->dataPath2, sizeof settings->dataPath2, "/nonexistent-tarvo-cars/");

    srand(77);
    auto world = std::make_unique<MAINCLASS>();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 0.25, 3000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    world->GetBounds();
    ASSERT_TRUE(world->Setup(settings.get()));
    ASSERT_NE(world->skyList, 0u);

    const long before = gAllocations.load();
    for (int frame = 0; frame < 400; ++frame) {
        glLoadIdentity();
        world->Move(1.0 / 35.0, frame / 35.0);
        world->camera.Move(world.get(), 1.0 / 35.0);
        world->frustum.ExtractFrustumFaster();
        world->GetBounds();
        glCallList(world->skyList);
        world->Draw(1.0 / 35.0);
    }
    glFinish();
    EXPECT_EQ(gAllocations.load() - before, 0);

    int driving = 0;
    for (int i = 0; i < world->numCars; ++i) driving += world->cars[i].state == 0 ? 1 : 0;
    EXPECT_EQ(driving, 5);  // the frames above ran with every car on stage
}

}  // namespace
