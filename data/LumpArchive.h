// What the two lump-archive readers share: opening with the whole-file size
// check and the lump table read entry by entry, seeking to a lump, loading one
// whole, and closing. Each format supplies its header and entry decoders and
// its own acceptance test (magic, flags). The container's rules are judged in
// one place, so the reader, the car check and tarvo-pack give one reason.
#pragma once

#include "data/LittleEndian.h"
#include "platform/Failure.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

constexpr int kMaxArchiveHeaderBytes = 128;
constexpr int kMaxArchiveLumpBytes = 64;

template <typename Reader, typename Header, typename Lump>
struct LumpFormat {
    int headerSize;
    int lumpSize;
    void (*decodeHeader)(const unsigned char* bytes, Header* header);
    void (*decodeLump)(const unsigned char* bytes, Lump* lump);
    // magic, size check, flags: the first rule the header breaks
    Failure (*accept)(const Header& header, uint64_t fileSize);
};

// The reasons both formats give, word for word.
Failure SizeCheckFailure(uint32_t sizeCheck, uint64_t fileSize);
Failure TableFailure(uint32_t lumpCount, uint32_t tableOffset);

// The container's rules for a file of fileSize bytes whose first got bytes
// are at bytes: the header is there whole, the format accepts it, and the
// lump table lies inside the file. The header is decoded into *header.
template <typename Reader, typename Header, typename Lump>
Failure JudgeLumpArchive(const unsigned char* bytes, uint64_t got, uint64_t fileSize,
                         const LumpFormat<Reader, Header, Lump>& format, Header* header)
{
    if (got < static_cast<uint64_t>(format.headerSize))
        return Failure::Because("shorter than the " + std::to_string(format.headerSize) + "-byte header");
    format.decodeHeader(bytes, header);
    if (const Failure refused = format.accept(*header, fileSize); refused.failed()) return refused;
    // A damaged count must not make us allocate more than the file could hold.
    if (!FitsInFile(header->lumpTableOffset, header->lumpCount, static_cast<uint64_t>(format.lumpSize),
                    static_cast<std::streamoff>(fileSize)))
        return TableFailure(header->lumpCount, header->lumpTableOffset);
    return Failure();
}

template <typename Reader>
void CloseLumpArchive(Reader* r)
{
    delete[] r->lumps;
    r->lumps = nullptr;
    if (r->stream.is_open()) r->stream.close();
}

template <typename Reader, typename Header, typename Lump>
Failure OpenLumpArchive(Reader* r, const char* path, const LumpFormat<Reader, Header, Lump>& format)
{
    CloseLumpArchive(r);  // a reader holds one file at a time
    r->stream.clear();
    // a FIFO under an archive's name would block the open for ever
    std::string kind;
    if (!IsRegularFile(path, &kind)) return Failure::Because(kind);
    r->stream.open(path, std::ios::in | std::ios::binary);
    if (!r->stream.is_open()) return Failure::Because(std::string("cannot be opened: ") + std::strerror(errno));
    auto fail = [r](const Failure& why) {
        CloseLumpArchive(r);
        return why;
    };

    const std::streamoff length = StreamLength(r->stream);
    if (length < 0) return fail(Failure::Because("cannot be read"));
    r->fileSize = static_cast<uint32_t>(length);
    r->stream.seekg(0, std::ios::beg);

    unsigned char raw[kMaxArchiveHeaderBytes] = {};
    r->stream.read(reinterpret_cast<char*>(raw), format.headerSize);
    const uint64_t got = r->stream.gcount() > 0 ? static_cast<uint64_t>(r->stream.gcount()) : 0;
    r->stream.clear();
    const Failure judged = JudgeLumpArchive(raw, got, static_cast<uint64_t>(length), format, &r->header);
    if (judged.failed()) return fail(judged);
    r->lumps = new (std::nothrow) Lump[r->header.lumpCount];
    if (r->lumps == nullptr) return fail(Failure::Because("the lump table does not fit in memory"));

    r->stream.seekg(static_cast<std::streamoff>(r->header.lumpTableOffset), std::ios::beg);
    for (uint32_t i = 0; i < r->header.lumpCount; ++i) {
        if (!r->stream) break;
        unsigned char entry[kMaxArchiveLumpBytes] = {};
        r->stream.read(reinterpret_cast<char*>(entry), format.lumpSize);
        format.decodeLump(entry, &r->lumps[i]);
    }
    if (!r->stream) return fail(Failure::Because("the lump table cannot be read"));
    return Failure();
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
