// Car data file reader: validates the header (magic, size check, flags bit 0),
// reads the lump table entry by entry, and positions or loads single lumps.
#include "data/CarFile.h"

#include "data/LumpArchive.h"

#include <cstdio>
#include <cstring>
#include <string>

// Each field is read at a fixed byte offset, so neither struct padding nor the host's byte order
// matters; b must hold kCarFileHeaderSize readable bytes.
void DecodeCarFileHeader(const unsigned char* b, CARFILE_HEADER* h)
{
    // Copied raw: a name that fills all 40 bytes has no terminator, so readers must bound its
    // length.
    std::memcpy(h->name, b, sizeof h->name);
    std::memcpy(h->magic, b + 40, sizeof h->magic);
    std::memcpy(h->reserved0, b + 44, sizeof h->reserved0);
    h->flags = ReadLeU32(b + 48);
    h->lumpCount = ReadLeU32(b + 52);
    h->sizeCheck = ReadLeU32(b + 56);
    h->lumpTableOffset = ReadLeU32(b + 60);
    h->scale = ReadLeU32(b + 64);
    h->maxThrottle = ReadLeI32(b + 68);
    // Single bytes, so both steering values lie in 0 to 255.
    h->steerSpeed = b[72];
    h->maxSteer = b[73];
    std::memcpy(h->reserved1, b + 74, sizeof h->reserved1);
    h->mass = ReadLeI32(b + 76);
    std::memcpy(h->reserved2, b + 80, sizeof h->reserved2);
}

void DecodeCarFileLump(const unsigned char* b, CARFILE_LUMP* l)
{
    l->size = ReadLeU32(b);
    l->offset = ReadLeU32(b + 4);
    l->type = ReadLeU32(b + 8);
    l->alphaMode = ReadLeU32(b + 12);
}

namespace {
// The magic is tested first, so a foreign file is reported as such and not as a size mismatch.
Failure Accept(const CARFILE_HEADER& h, uint64_t fileSize)
{
    if (std::memcmp(h.magic, "CARS", 4) != 0)
        return Failure::Because("wrong magic (not \"CARS\" at offset 40): not a car data file");
    // Must come before the cast below, which would wrap a length of 4 GiB + 100 to 100.
    if (fileSize > UINT32_MAX) return Failure::Because(kCarFileTooLarge);
    // A 1000-byte file (0x000003E8) must store 0xFFFFFC17.
    if (h.sizeCheck != ~static_cast<uint32_t>(fileSize)) return SizeCheckFailure(h.sizeCheck, fileSize);
    if ((h.flags & 1u) != 0) {
        char flags[16] = {};
        std::snprintf(flags, sizeof flags, "0x%08x", h.flags);
        return Failure::Because(std::string("flags bit 0 is set (") + flags + "): Tarvo refuses such car files");
    }
    return Failure();
}

static_assert(kCarFileHeaderSize <= kMaxArchiveHeaderBytes && kCarFileLumpSize <= kMaxArchiveLumpBytes, "record sizes");
const LumpFormat<DATAFILE, CARFILE_HEADER, CARFILE_LUMP> kFormat = {kCarFileHeaderSize, kCarFileLumpSize, DecodeCarFileHeader, DecodeCarFileLump,
                                                          Accept};
}  // namespace

const char* const kCarFileTooLarge = "larger than a car data file can be (4 GiB)";

// Uses the same kFormat as OpenFile, so bytes in memory and files on disk meet the same Accept
// rules.
Failure JudgeCarFile(const unsigned char* bytes, size_t size, CARFILE_HEADER* header)
{
    return JudgeLumpArchive(bytes, size, size, kFormat, header);
}

// Callers may already have closed the file, as the catalogue does, so Close must tolerate a second
// call.
DATAFILE::~DATAFILE() { Close(); }

Failure DATAFILE::OpenFile(const char* path) { return OpenLumpArchive(this, path, kFormat); }
bool DATAFILE::Open(const char* path) { return !OpenFile(path).failed(); }
bool DATAFILE::SeekLump(int index) { return SeekLumpOf(this, index); }
bool DATAFILE::LoadData(int index, void** out) { return LoadLumpOf(this, index, out); }
void DATAFILE::Close() { CloseLumpArchive(this); }
