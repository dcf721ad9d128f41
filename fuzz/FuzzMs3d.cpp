// Fuzz target: the MilkShape 3D reader loads a model from a string stream.
#include "FuzzSupport.h"

#include "data/MilkshapeModel.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceAlerts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MS3D model;
    model.LoadFromFStream(&in);
    return 0;
}
