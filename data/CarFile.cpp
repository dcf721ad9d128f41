// Car data file reader: validates the header (magic, size check, flags bit 0),
// reads the lump table entry by entry, and positions or loads single lumps.
#include "data/CarFile.h"

#include "data/LittleEndian.h"

#include <cstring>
#include <new>

namespace {
void DecodeHeader(const unsigned char* b, CARFILE_HEADER* h)
{
    std::memcpy(h->name, b, sizeof h->name);
    std::memcpy(h->magic, b + 40, sizeof h->magic);
    std::memcpy(h->reserved0, b + 44, sizeof h->reserved0);
    h->flags = ReadLeU32(b + 48);
    h->lumpCount = ReadLeU32(b + 52);
    h->sizeCheck = ReadLeU32(b + 56);
    h->lumpTableOffset = ReadLeU32(b + 60);
    h->scale = ReadLeU32(b + 64);
    h->maxThrottle = ReadLeI32(b + 68);
    h->steerSpeed = b[72];
    h->maxSteer = b[73];
    std::memcpy(h->reserved1, b + 74, sizeof h->reserved1);
    h->mass = ReadLeI32(b + 76);
    std::memcpy(h->reserved2, b + 80, sizeof h->reserved2);
}

void DecodeLump(const unsigned char* b, CARFILE_LUMP* l)
{
    l->size = ReadLeU32(b);
    l->offset = ReadLeU32(b + 4);
    l->type = ReadLeU32(b + 8);
    l->alphaMode = ReadLeU32(b + 12);
}
}  // namespace

DATAFILE::~DATAFILE() { Close(); }

bool DATAFILE::Open(const char* path)
{
    Close();  // a reader holds one file at a time
    stream.clear();
    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) return false;

    const std::streamoff length = StreamLength(stream);
    if (length < 0) {
        Close();
        return false;
    }
    fileSize = static_cast<uint32_t>(length);
    stream.seekg(0, std::ios::beg);

    unsigned char raw[kCarFileHeaderSize] = {};
    stream.read(reinterpret_cast<char*>(raw), kCarFileHeaderSize);
    if (!stream || stream.gcount() != kCarFileHeaderSize) {
        Close();
        return false;
    }
    DecodeHeader(raw, &header);

    if (std::memcmp(header.magic, "CARS", 4) != 0 || header.sizeCheck != ~fileSize ||
        (header.flags & 1u) != 0) {
        Close();
        return false;
    }
    // A damaged count must not make us allocate more than the file could hold.
    if (!FitsInFile(header.lumpTableOffset, header.lumpCount, kCarFileLumpSize, length)) {
        Close();
        return false;
    }
    lumps = new (std::nothrow) CARFILE_LUMP[header.lumpCount];
    if (lumps == nullptr) {
        Close();
        return false;
    }

    stream.seekg(static_cast<std::streamoff>(header.lumpTableOffset), std::ios::beg);
    for (uint32_t i = 0; i < header.lumpCount; ++i) {
        if (!stream) break;
        unsigned char entry[kCarFileLumpSize] = {};
        stream.read(reinterpret_cast<char*>(entry), kCarFileLumpSize);
        DecodeLump(entry, &lumps[i]);
    }
    if (!stream) {
        Close();
        return false;
    }
    return true;
}

bool DATAFILE::SeekLump(int index)
{
    if (!stream.is_open() || lumps == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= header.lumpCount) {
        return false;
    }
    // a reader that failed on the previous lump must not spoil this one
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(lumps[index].offset), std::ios::beg);
    return static_cast<bool>(stream);
}

bool DATAFILE::LoadData(int index, void** out)
{
    if (!stream.is_open() || lumps == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= header.lumpCount) {
        return false;
    }
    const CARFILE_LUMP& lump = lumps[index];
    stream.clear();
    // A damaged size must not make us allocate more than the file holds.
    if (!FitsInFile(lump.offset, lump.size, 1, StreamLength(stream))) return false;
    stream.seekg(static_cast<std::streamoff>(lump.offset), std::ios::beg);
    if (!stream) return false;

    unsigned char* buffer = new (std::nothrow) unsigned char[lump.size];
    if (buffer == nullptr) return false;
    stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(lump.size));
    if (!stream) {
        delete[] buffer;
        return false;
    }
    *out = buffer;
    return true;
}

void DATAFILE::Close()
{
    delete[] lumps;
    lumps = nullptr;
    if (stream.is_open()) stream.close();
}
