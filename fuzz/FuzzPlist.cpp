// Fuzz target: the XML and binary property-list forms through libplist and
// the conversion into Tarvo's tree; the seeds hold one of each form.
#include "data/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlistValue value;
    std::string error;
    ReadLibplistPropertyList(data, size, &value, &error);
    return 0;
}
