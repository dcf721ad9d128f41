// A running world allocates nothing per frame: every form of operator new is
// replaced in this test program by one that counts, and a few hundred frames
// of stepping and drawing five cars with their skid marks must count zero.
// The OpenGL driver's own allocations (Mesa compiles state changes with a
// C++ JIT) are not the system's and are told apart by the call stack.
#include "maths/ViewMatrices.h"
#include "support/CarFixture.h"
#include "support/GlTest.h"
#include "support/TestSupport.h"
#include "world/Camera.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <link.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
thread_local bool tInsideHook = false;

// Address ranges of the loaded driver libraries and of the standard C++
// library, taken once before counting starts (dladdr is far too slow to ask
// for every allocation of the driver's compiler).
struct Range {
    uintptr_t low = 0;
    uintptr_t high = 0;
};
constexpr int kMaxRanges = 256;
Range gDriver[kMaxRanges];
int gDriverRanges = 0;
Range gStandardLibrary[kMaxRanges];
int gStandardLibraryRanges = 0;

bool IsDriverObject(const char* name)
{
    return std::strstr(name, "/dri/") != nullptr || std::strstr(name, "libLLVM") != nullptr ||
           std::strstr(name, "libGL") != nullptr || std::strstr(name, "libEGL") != nullptr ||
           std::strstr(name, "libglapi") != nullptr || std::strstr(name, "libgallium") != nullptr;
}

int NoteObject(dl_phdr_info* info, size_t, void*)
{
    const char* const name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    Range* const table = IsDriverObject(name) ? gDriver : std::strstr(name, "libstdc++") ? gStandardLibrary : nullptr;
    int* const count = table == gDriver ? &gDriverRanges : &gStandardLibraryRanges;
    for (int i = 0; table != nullptr && i < info->dlpi_phnum && *count < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t low = info->dlpi_addr + segment.p_vaddr;
        table[(*count)++] = Range{low, low + segment.p_memsz};
    }
    return 0;
}

bool InRanges(const Range* table, int count, const void* address)
{
    const auto a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < count; ++i) {
        if (a >= table[i].low && a < table[i].high) return true;
    }
    return false;
}

// Whether the allocation was asked for by the driver: its caller is in the
// driver, or (for the standard library's out-of-line helpers) one of the
// next few frames is.
bool FromTheDriver(const void* caller)
{
    if (InRanges(gDriver, gDriverRanges, caller)) return true;
    if (!InRanges(gStandardLibrary, gStandardLibraryRanges, caller)) return false;
    void* frames[8];
    const int depth = backtrace(frames, 8);
    for (int i = 0; i < depth; ++i) {
        if (InRanges(gDriver, gDriverRanges, frames[i])) return true;
    }
    return false;
}

void* Counted(size_t size, const void* caller)
{
    if (gCounting.load(std::memory_order_relaxed) && !tInsideHook) {
        tInsideHook = true;
        if (!FromTheDriver(caller)) gAllocations.fetch_add(1, std::memory_order_relaxed);
        tInsideHook = false;
    }
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(size_t size)
{
    void* const p = Counted(size, __builtin_return_address(0));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size)
{
    void* const p = Counted(size, __builtin_return_address(0));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size, __builtin_return_address(0)); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(size, __builtin_return_address(0)); }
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
    FrameView view;
    view.projection = PerspectiveMatrix(45.0, 4.0 / 3.0, 0.25, 3000.0);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(view.projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    world->GetBounds(view.projection);
    ASSERT_TRUE(world->Setup(settings.get()));
    ASSERT_NE(world->skyList, 0u);

    void* warm[4];
    backtrace(warm, 4);  // its first call loads what it needs
    dl_iterate_phdr(NoteObject, nullptr);
    ASSERT_GT(gDriverRanges, 0);
    gCounting = true;
    for (int frame = 0; frame < 400; ++frame) {
        world->Move(1.0 / 35.0, frame / 35.0);
        world->camera.Move(world.get(), 1.0 / 35.0);
        view.Look(world->camera.ViewMatrix());
        glLoadMatrixf(view.modelview.m);
        glCallList(world->skyList);
        world->Draw(view, 1.0 / 35.0);
    }
    glFinish();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);

    int driving = 0;
    for (int i = 0; i < world->numCars; ++i) driving += world->cars[i].state == 0 ? 1 : 0;
    EXPECT_EQ(driving, 5);  // the frames above ran with every car on stage
}

}  // namespace
