// Little-endian field decoding for the lump-archive readers: the files store
// every number little-endian whatever the host's byte order.
#pragma once

#include <cstdint>
#include <fstream>

inline uint32_t ReadLeU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t ReadLeI32(const unsigned char* p) { return static_cast<int32_t>(ReadLeU32(p)); }

// Length of the open file in bytes (full width, unlike the 32-bit fileSize the
// size check uses), or -1 when it cannot be measured. Leaves the stream at the end.
inline std::streamoff StreamLength(std::ifstream& stream)
{
    stream.seekg(0, std::ios::end);
    if (!stream) return -1;
    return static_cast<std::streamoff>(stream.tellg());
}

// True when a block of count * entrySize bytes starting at offset lies inside a
// file of length bytes; computed in 64 bits so no product wraps.
inline bool FitsInFile(uint64_t offset, uint64_t count, uint64_t entrySize, std::streamoff length)
{
    if (length < 0) return false;
    const uint64_t end = static_cast<uint64_t>(length);
    if (offset > end) return count == 0;
    return count <= (end - offset) / entrySize;
}
