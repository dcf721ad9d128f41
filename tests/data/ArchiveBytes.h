// Byte-level builders of car data files and resource archives for the reader
// tests: unlike the project's writers they can also produce damaged headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawLump {
    std::vector<unsigned char> bytes;
    uint32_t type = 1;
    uint32_t alphaMode = 0;
};

// Layout of a built file: header, lump bytes in order, then the table.
struct RawArchive {
    bool carFile = true;  // false: resource archive
    std::string name = "Test car";
    uint32_t flags = 0;
    std::vector<RawLump> lumps;

    std::vector<unsigned char> Build() const;
};

inline void PutLe32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
    b[at + 2] = static_cast<unsigned char>(v >> 16);
    b[at + 3] = static_cast<unsigned char>(v >> 24);
}

// Offsets of the header fields that the tests patch.
struct HeaderFields {
    size_t lumpCount, sizeCheck, lumpTableOffset, entrySize;
};
inline HeaderFields FieldsOf(bool carFile)
{
    return carFile ? HeaderFields{52, 56, 60, 16} : HeaderFields{12, 16, 20, 28};
}

// Recomputes the whole-file size check after a test changed the length.
inline void FixSizeCheck(std::vector<unsigned char>& b, bool carFile)
{
    PutLe32(b, FieldsOf(carFile).sizeCheck, ~static_cast<uint32_t>(b.size()));
}

inline std::vector<unsigned char> RawArchive::Build() const
{
    const size_t headerSize = carFile ? 100 : 24;
    const HeaderFields f = FieldsOf(carFile);
    std::vector<unsigned char> b(headerSize, 0);
    if (carFile) {
        for (size_t i = 0; i < name.size() && i < 39; ++i) b[i] = static_cast<unsigned char>(name[i]);
        b[40] = 'C', b[41] = 'A', b[42] = 'R', b[43] = 'S';
        PutLe32(b, 48, flags);
        PutLe32(b, 64, 150);                    // scale
        PutLe32(b, 68, static_cast<uint32_t>(-7));  // maxThrottle
        b[72] = 12, b[73] = 210;
        PutLe32(b, 76, 0x01020304);             // mass
    } else {
        b[0] = 'P', b[1] = 'A', b[2] = 'K', b[3] = 'F';
    }
    std::vector<uint32_t> offsets;
    for (const RawLump& l : lumps) {
        offsets.push_back(static_cast<uint32_t>(b.size()));
        b.insert(b.end(), l.bytes.begin(), l.bytes.end());
    }
    const uint32_t table = static_cast<uint32_t>(b.size());
    for (size_t i = 0; i < lumps.size(); ++i) {
        const size_t at = b.size();
        b.resize(at + f.entrySize, 0);
        PutLe32(b, at, static_cast<uint32_t>(lumps[i].bytes.size()));
        PutLe32(b, at + 4, offsets[i]);
        PutLe32(b, at + 8, lumps[i].type);
        PutLe32(b, at + 12, lumps[i].alphaMode);
    }
    PutLe32(b, f.lumpCount, static_cast<uint32_t>(lumps.size()));
    PutLe32(b, f.lumpTableOffset, table);
    FixSizeCheck(b, carFile);
    return b;
}
