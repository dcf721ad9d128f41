// Resource archive reader: validates the header (magic, size check), reads the
// lump table entry by entry, and positions or loads single lumps.
#include "data/ResFile.h"

#include "data/LumpArchive.h"

#include <cstring>

namespace {
// Takes each number from its fixed offset instead of copying the struct whole, so neither padding
// nor the machine's byte order matters. b must hold kResFileHeaderSize bytes.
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

// The magic is tested first, so a file of another kind is reported as such and not as one of the
// wrong length. For a file of 1000 bytes (0x3E8) sizeCheck must be 0xFFFFFC17.
Failure Accept(const RESFILE_HEADER& h, uint64_t fileSize)
{
    if (std::memcmp(h.magic, "PAKF", 4) != 0)
        return Failure::Because("wrong magic (not \"PAKF\" at offset 0): not a resource archive");
    if (h.sizeCheck != ~static_cast<uint32_t>(fileSize)) return SizeCheckFailure(h.sizeCheck, fileSize);
    return Failure();
}

static_assert(kResFileHeaderSize <= kMaxArchiveHeaderBytes && kResFileLumpSize <= kMaxArchiveLumpBytes, "record sizes");
// All that sets this archive kind apart for the shared lump code: record sizes, decoders and the
// acceptance test.
const LumpFormat<RESFILE, RESFILE_HEADER, RESFILE_LUMP> kFormat = {kResFileHeaderSize, kResFileLumpSize, DecodeHeader, DecodeLump,
                                                          Accept};
}  // namespace

RESFILE::~RESFILE() { Close(); }

Failure RESFILE::OpenFile(const char* path) { return OpenLumpArchive(this, path, kFormat); }
// Drops the reason; use OpenFile to report it.
bool RESFILE::Open(const char* path) { return !OpenFile(path).failed(); }
bool RESFILE::SeekLump(int index) { return SeekLumpOf(this, index); }
bool RESFILE::LoadData(int index, void** out) { return LoadLumpOf(this, index, out); }
void RESFILE::Close() { CloseLumpArchive(this); }
