// Fuzz target: the TGA decoder reads the input from a string stream, twice
// in a row as archives hold images back to back.
#include "FuzzSupport.h"

#include "image/TGALoader.h"
#include "image/Texture.h"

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
    for (int i = 0; i < 2; ++i) {
        Texture t;  // never uploaded: its destructor frees the pixels
        if (!LoadTGA2(&t, &in)) break;
    }
    return 0;
}
