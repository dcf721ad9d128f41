// Fuzz target: a whole car type loaded from a car data file, as the world
// loads one a car draws: container checks, model, skeleton, paints and the
// model prototype, in a headless OpenGL context.
#include "FuzzSupport.h"

#include "data/CarData.h"
#include "platform/Surface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int gFile = -1;
HostSurface gSurface;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceAlerts();
    std::string error;
    gSurface = CreateEglSurface(16, 16, &error);
    if (!gSurface.valid() || !gSurface.MakeCurrent()) std::abort();
    MakeMemoryFile("tarvo-fuzz-car", &gFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FillMemoryFile(gFile, data, size);
    CARINFO entry;
    std::strcpy(entry.folder, "/proc/self/fd/");
    std::strcpy(entry.fileName, std::to_string(gFile).c_str());
    entry.LoadData(entry.folder, 0.5f);  // the entry's destructor releases whatever loaded
    return 0;
}
