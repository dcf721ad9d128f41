// Fuzz target: the TGA reader of tarvo-pack's paint conversion, which takes
// every kind of TGA (colour-mapped, grey, 15 to 32 bits, either origin), and
// the check of whether bytes are already a TGA the loader reads.
#include "FuzzSupport.h"

#include "tools/packlib/PaintPicture.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceAlerts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedPicture picture;
    std::string error;
    DecodeTga(data, size, &picture, &error);
    IsLoaderTga(data, size);
    return 0;
}
