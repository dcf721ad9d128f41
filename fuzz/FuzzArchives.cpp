// Fuzz target: both lump-archive readers open the input as a file (kept in a
// memory file) and load every lump of it.
#include "FuzzSupport.h"

#include "data/CarFile.h"
#include "data/ResFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
int gFile = -1;
std::string gPath;

template <typename Reader>
void OpenAndLoadAll()
{
    Reader reader;
    if (!reader.Open(gPath.c_str())) return;
    for (uint32_t i = 0; i < reader.header.lumpCount; ++i) {
        void* data = nullptr;
        if (reader.LoadData(static_cast<int>(i), &data)) delete[] static_cast<unsigned char*>(data);
        reader.SeekLump(static_cast<int>(i));
    }
    reader.Close();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceAlerts();
    gPath = MakeMemoryFile("tarvo-fuzz-archive", &gFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FillMemoryFile(gFile, data, size);
    OpenAndLoadAll<DATAFILE>();
    OpenAndLoadAll<RESFILE>();
    return 0;
}
