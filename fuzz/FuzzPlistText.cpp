// Fuzz target: the reader of the text property-list form, and the download
// check's steps on whatever it yields (names and addresses cut and split).
#include "data/PropertyList.h"
#include "host/DownloadCatalogue.h"
#include "platform/WebFetch.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlistValue value;
    std::string error;
    ReadTextPropertyList(reinterpret_cast<const char*>(data), size, &value, &error);
    FetchResult fetched;
    fetched.ok = true;
    fetched.body.assign(data, data + size);
    DownloadCatalogue catalogue;
    CheckFetchedCatalogue(&catalogue, fetched, nullptr);
    return 0;
}
