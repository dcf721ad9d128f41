// Fuzz target: both lump-archive readers open the input as a file (kept in a
// memory file) and load every lump of it.
#include "FuzzSupport.h"

#include "data/CarFile.h"
#include "data/ResFile.h"

#include <sys/mman.h>
#include <unistd.h>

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
    gFile = memfd_create("tarvo-fuzz-archive", 0);
    if (gFile < 0) std::abort();
    gPath = "/proc/self/fd/" + std::to_string(gFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(gFile, 0) != 0) std::abort();
    size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(gFile, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
    OpenAndLoadAll<DATAFILE>();
    OpenAndLoadAll<RESFILE>();
    return 0;
}
