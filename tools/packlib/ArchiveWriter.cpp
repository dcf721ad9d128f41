// Writers of resource archives ("PAKF", 24-byte header, 28-byte entries) and car
// data files ("CARS" at 40, 100-byte header, 16-byte entries): header, lumps in
// order, lump table last, and the size check as the NOT of the total length.
#include "tools/packlib/ArchiveWriter.h"

#include "tools/packlib/ByteWriter.h"


namespace {

constexpr size_t kResourceHeaderSize = 24;
constexpr size_t kResourceEntrySize = 28;
constexpr size_t kCarHeaderSize = 100;
constexpr size_t kCarEntrySize = 16;

size_t LumpBytes(const std::vector<LumpOut>& lumps)
{
    size_t total = 0;
    for (const LumpOut& lump : lumps) total += lump.bytes.size();
    return total;
}

// Lumps right after the header, then the table; returns the table's offset.
uint32_t AppendLumpsAndTable(ByteWriter* out, const std::vector<LumpOut>& lumps, size_t entrySize)
{
    std::vector<uint32_t> offsets;
    for (const LumpOut& lump : lumps) {
        offsets.push_back(static_cast<uint32_t>(out->bytes.size()));
        out->Append(lump.bytes);
    }
    const uint32_t tableOffset = static_cast<uint32_t>(out->bytes.size());
    for (size_t i = 0; i < lumps.size(); i++) {
        out->U32(static_cast<uint32_t>(lumps[i].bytes.size()));
        out->U32(offsets[i]);
        out->U32(lumps[i].type);
        out->U32(lumps[i].alphaMode);
        out->Zeros(entrySize - 16);
    }
    return tableOffset;
}

}  // namespace

std::vector<uint8_t> WriteResourceArchive(const std::vector<LumpOut>& lumps)
{
    const size_t total = kResourceHeaderSize + LumpBytes(lumps) + kResourceEntrySize * lumps.size();
    ByteWriter out;
    out.bytes.reserve(total);
    out.Chars("PAKF", 4);
    out.Zeros(8);
    out.U32(static_cast<uint32_t>(lumps.size()));
    out.U32(~static_cast<uint32_t>(total));
    out.U32(0);  // table offset, patched below
    const uint32_t tableOffset = AppendLumpsAndTable(&out, lumps, kResourceEntrySize);
    out.PatchU32(20, tableOffset);
    return out.bytes;
}

std::vector<uint8_t> WriteCarFile(const CarFileParams& params, const std::vector<LumpOut>& lumps)
{
    const size_t total = kCarHeaderSize + LumpBytes(lumps) + kCarEntrySize * lumps.size();
    ByteWriter out;
    out.bytes.reserve(total);
    out.Text(params.name, 40);
    out.Chars("CARS", 4);
    out.Zeros(4);
    out.U32(params.flags);
    out.U32(static_cast<uint32_t>(lumps.size()));
    out.U32(~static_cast<uint32_t>(total));
    out.U32(0);  // table offset, patched below
    out.U32(params.scale);
    out.I32(params.maxThrottle);
    out.U8(params.steerSpeed);
    out.U8(params.maxSteer);
    out.Zeros(2);
    out.I32(params.mass);
    out.Zeros(20);
    const uint32_t tableOffset = AppendLumpsAndTable(&out, lumps, kCarEntrySize);
    out.PatchU32(60, tableOffset);
    return out.bytes;
}

