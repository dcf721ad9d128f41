// Resource archive reader: validates the header (magic, size check), reads the
// lump table entry by entry, and positions or loads single lumps.
#include "data/ResFile.h"

#include "data/LittleEndian.h"

#include <cstring>
#include <new>

namespace {
void DecodeHeader(const unsigned char* b, RESFILE_HEADER* h)
{
    std::memcpy(h->magic, b, sizeof h->magic);
    std::memcpy(h->reserved, b + 4, sizeof h->reserved);
    h->lumpCount = ReadLeU32(b + 12);
    h->sizeCheck = ReadLeU32(b + 16);
    h->lumpTableOffset = ReadLeU32(b + 20);
}

void DecodeLump(const unsigned char* b, RESFILE_LUMP* l)
{
    l->size = ReadLeU32(b);
    l->offset = ReadLeU32(b + 4);
    l->type = ReadLeU32(b + 8);
    l->alphaMode = ReadLeU32(b + 12);
    std::memcpy(l->reserved, b + 16, sizeof l->reserved);
}
}  // namespace

RESFILE::~RESFILE() { Close(); }

bool RESFILE::Open(const char* path)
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

    unsigned char raw[kResFileHeaderSize] = {};
    stream.read(reinterpret_cast<char*>(raw), kResFileHeaderSize);
    if (!stream || stream.gcount() != kResFileHeaderSize) {
        Close();
        return false;
    }
    DecodeHeader(raw, &header);

    if (std::memcmp(header.magic, "PAKF", 4) != 0 || header.sizeCheck != ~fileSize) {
        Close();
        return false;
    }
    // A damaged count must not make us allocate more than the file could hold.
    if (!FitsInFile(header.lumpTableOffset, header.lumpCount, kResFileLumpSize, length)) {
        Close();
        return false;
    }
    lumps = new (std::nothrow) RESFILE_LUMP[header.lumpCount];
    if (lumps == nullptr) {
        Close();
        return false;
    }

    stream.seekg(static_cast<std::streamoff>(header.lumpTableOffset), std::ios::beg);
    for (uint32_t i = 0; i < header.lumpCount; ++i) {
        if (!stream) break;
        unsigned char entry[kResFileLumpSize] = {};
        stream.read(reinterpret_cast<char*>(entry), kResFileLumpSize);
        DecodeLump(entry, &lumps[i]);
    }
    if (!stream) {
        Close();
        return false;
    }
    return true;
}

bool RESFILE::SeekLump(int index)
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

bool RESFILE::LoadData(int index, void** out)
{
    if (!stream.is_open() || lumps == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= header.lumpCount) {
        return false;
    }
    const RESFILE_LUMP& lump = lumps[index];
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

void RESFILE::Close()
{
    delete[] lumps;
    lumps = nullptr;
    if (stream.is_open()) stream.close();
}
