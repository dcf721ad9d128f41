// Fuzz target: the glTF importer, from the file's bytes to a car data file:
// the container and document checks, the scene's parts, the wheels, the rig
// and the paint atlas (pictures taken as white, so that the picture decoders,
// which have their own limits, do not hide the importer's own paths).
#include "FuzzSupport.h"

#include "tools/packlib/GltfImport.h"
#include "tools/packlib/GltfScene.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceAlerts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    GltfScene scene;
    std::string error;
    if (!ReadGltf(bytes, "", &scene, &error)) return 0;
    ImportOptions options;
    options.fallbackName = "fuzz";
    options.decodePictures = false;
    std::vector<uint8_t> car;
    ImportReport report;
    ImportCar(scene, options, {}, &car, &report, &error);
    return 0;
}
