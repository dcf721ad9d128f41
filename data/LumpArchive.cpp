// The container reasons the two lump-archive formats share.
#include "data/LumpArchive.h"

#include <cstdio>

namespace {
// Builds the sentences that tell a user why a lump archive was refused; it only formats values,
// the tests being made by the callers.
std::string Hex(uint32_t v)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}
}  // namespace

Failure SizeCheckFailure(uint32_t sizeCheck, uint64_t fileSize)
{
    // The header is expected to hold the bitwise complement of the length's low 32 bits: 100 bytes
    // (0x00000064) calls for 0xffffff9b.
    return Failure::Because("size check " + Hex(sizeCheck) + " does not match the file's length of " +
                            std::to_string(fileSize) + " bytes (expected " + Hex(~static_cast<uint32_t>(fileSize)) +
                            "): the file was cut short or appended to");
}

Failure TableFailure(uint32_t lumpCount, uint32_t tableOffset)
{
    return Failure::Because("the lump table (" + std::to_string(lumpCount) + " entries at offset " +
                            std::to_string(tableOffset) + ") runs past the end of the file");
}
