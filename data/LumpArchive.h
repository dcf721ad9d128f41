// What the two lump-archive readers share: opening with the whole-file size
// check and the lump table read entry by entry, seeking to a lump, loading one
// whole, and closing. Each format supplies its header and entry decoders and
// its own acceptance test (magic, flags).
#pragma once

#include "data/LittleEndian.h"
#include "platform/RegularFile.h"

#include <cstdint>
#include <new>

constexpr int kMaxArchiveHeaderBytes = 128;
constexpr int kMaxArchiveLumpBytes = 64;

template <typename Reader, typename Header, typename Lump>
struct LumpFormat {
    int headerSize;
    int lumpSize;
    void (*decodeHeader)(const unsigned char* bytes, Header* header);
    void (*decodeLump)(const unsigned char* bytes, Lump* lump);
    bool (*accept)(const Header& header, uint32_t fileSize);  // magic, size check, flags
};

template <typename Reader>
void CloseLumpArchive(Reader* r)
{
    delete[] r->lumps;
    r->lumps = nullptr;
    if (r->stream.is_open()) r->stream.close();
}

template <typename Reader, typename Header, typename Lump>
bool OpenLumpArchive(Reader* r, const char* path, const LumpFormat<Reader, Header, Lump>& format)
{
    CloseLumpArchive(r);  // a reader holds one file at a time
    r->stream.clear();
    // a FIFO under an archive's name would block the open for ever
    if (!IsRegularFile(path, nullptr)) return false;
    r->stream.open(path, std::ios::in | std::ios::binary);
    if (!r->stream.is_open()) return false;
    auto fail = [r] {
        CloseLumpArchive(r);
        return false;
    };

    const std::streamoff length = StreamLength(r->stream);
    if (length < 0) return fail();
    r->fileSize = static_cast<uint32_t>(length);
    r->stream.seekg(0, std::ios::beg);

    unsigned char raw[kMaxArchiveHeaderBytes] = {};
    r->stream.read(reinterpret_cast<char*>(raw), format.headerSize);
    if (!r->stream || r->stream.gcount() != format.headerSize) return fail();
    format.decodeHeader(raw, &r->header);
    if (!format.accept(r->header, r->fileSize)) return fail();

    // A damaged count must not make us allocate more than the file could hold.
    if (!FitsInFile(r->header.lumpTableOffset, r->header.lumpCount, static_cast<uint64_t>(format.lumpSize), length))
        return fail();
    r->lumps = new (std::nothrow) Lump[r->header.lumpCount];
    if (r->lumps == nullptr) return fail();

    r->stream.seekg(static_cast<std::streamoff>(r->header.lumpTableOffset), std::ios::beg);
    for (uint32_t i = 0; i < r->header.lumpCount; ++i) {
        if (!r->stream) break;
        unsigned char entry[kMaxArchiveLumpBytes] = {};
        r->stream.read(reinterpret_cast<char*>(entry), format.lumpSize);
        format.decodeLump(entry, &r->lumps[i]);
    }
    if (!r->stream) return fail();
    return true;
}

template <typename Reader>
bool LumpIndexValid(const Reader& r, int index)
{
    return r.stream.is_open() && r.lumps != nullptr && index >= 0 &&
           static_cast<uint32_t>(index) < r.header.lumpCount;
}

template <typename Reader>
bool SeekLumpOf(Reader* r, int index)
{
    if (!LumpIndexValid(*r, index)) return false;
    // a reader that failed on the previous lump must not spoil this one
    r->stream.clear();
    r->stream.seekg(static_cast<std::streamoff>(r->lumps[index].offset), std::ios::beg);
    return static_cast<bool>(r->stream);
}

template <typename Reader>
bool LoadLumpOf(Reader* r, int index, void** out)
{
    if (!LumpIndexValid(*r, index)) return false;
    const auto& lump = r->lumps[index];
    r->stream.clear();
    // A damaged size must not make us allocate more than the file holds.
    if (!FitsInFile(lump.offset, lump.size, 1, StreamLength(r->stream))) return false;
    r->stream.seekg(static_cast<std::streamoff>(lump.offset), std::ios::beg);
    if (!r->stream) return false;

    unsigned char* buffer = new (std::nothrow) unsigned char[lump.size];
    if (buffer == nullptr) return false;
    r->stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(lump.size));
    if (!r->stream) {
        delete[] buffer;
        return false;
    }
    *out = buffer;
    return true;
}
