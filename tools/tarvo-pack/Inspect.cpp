// Listing and verification of archives. The header is parsed here byte by byte
// so that a damaged file can still be listed and every refusal named; the
// verdict itself comes from Tarvo's own readers and decoders.
#include "tools/tarvo-pack/Inspect.h"

#include "data/CarCheck.h"
#include "data/CarFile.h"
#include "data/MilkshapeModel.h"
#include "data/ResFile.h"
#include "tools/tarvo-pack/LumpImage.h"
#include "tools/tarvo-pack/Pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Parses an archive's header and lump table into an ArchiveInfo, which ListArchive prints and
// VerifyArchive uses to choose a check and to test lump ranges. ReadArchiveInfo fails only when a
// file cannot be opened or measured; other damage shows in the kind, in headerComplete or in a
// table shorter than lumpCount. Verification opens the file again through Tarvo's readers: car
// files go to CheckCarFile, resource archives to RESFILE, and a sky's model is read before its
// textures. It stops at the first failure and puts the cause in reason, which callers should pass
// in empty.
uint32_t U32(const uint8_t* b)
{
    // Little-endian, whatever the host's byte order. The top byte is cast before the shift because
    // a value of 0x80 or more, moved up 24 bits, does not fit a signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

std::string Hex(uint32_t v)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

const char* KindName(ArchiveKind kind)
{
    if (kind == ArchiveKind::Car) return "car data file";
    if (kind == ArchiveKind::Resource) return "resource archive";
    return "unknown file";
}

// A lump's bytes must lie inside the file for its reader to get them.
std::string LumpRangeProblem(const ArchiveInfo& info, int index)
{
    const LumpEntry& e = info.lumps[index];
    // The sum is made in 64 bits: offset 4294967290 plus size 10 would wrap to 4 in 32 bits and
    // pass. A lump that ends exactly at the end of the file is accepted.
    if (static_cast<uint64_t>(e.offset) + e.size > info.fileSize) {
        return "lump " + std::to_string(index) + " (" + std::to_string(e.size) + " bytes at offset " + std::to_string(e.offset) +
               ") runs past the end of the file";
    }
    return "";
}

// Loads the model at the stream's position and describes it, or says why not.
bool CheckModel(std::istream* stream, int lump, MS3D* model, std::ostream& out, std::string* reason)
{
    // The version is read ahead for the listing only, from the four bytes after the ten-byte
    // identifier; the model reader then needs the stream back at the start of the lump.
    const std::streampos start = stream->tellg();
    char head[14] = {};
    stream->read(head, sizeof head);
    const uint32_t version = U32(reinterpret_cast<const uint8_t*>(head) + 10);
    // A file that ends within these 14 bytes leaves the stream failed, and seekg does nothing on a
    // failed stream, so the state is cleared first.
    stream->clear();
    stream->seekg(start);
    const std::string prefix = "lump " + std::to_string(lump) + ": ";
    // the model reader's own reason
    if (const Failure refused = model->Read(stream); refused.failed()) {
        *reason = prefix + refused.why();
        return false;
    }
    out << "  " << prefix << "model, version " << version << ", " << model->numVertices << " vertices, " << model->numTriangles
        << " triangles, " << model->numGroups << " groups, " << model->numMaterials << " materials, " << model->numJoints
        << " joints\n";
    return true;
}

// Reads lump 0 as a model, as the car and sky loaders do.
template <typename Reader>
bool ReadModelLump(Reader* reader, const ArchiveInfo& info, MS3D* model, std::ostream& out, std::string* reason)
{
    // Tested before the reader is used, so that the refusal can name the lump's size and offset.
    const std::string range = LumpRangeProblem(info, 0);
    if (!range.empty()) {
        *reason = range;
        return false;
    }
    if (!reader->SeekLump(0) || !CheckModel(&reader->stream, 0, model, out, reason)) {
        // CheckModel writes its own reason and SeekLump has no access to it, so an empty reason
        // here means the seek failed. This works only if the caller passed reason in empty.
        if (reason->empty()) *reason = "lump 0 cannot be reached";
        return false;
    }
    return true;
}

// Decodes every image lump from first on; kinds other than TGA and JPEG are
// skipped by Tarvo and only noted.
template <typename Reader>
bool CheckImages(Reader* reader, const ArchiveInfo& info, int first, const char* what, std::ostream& out, std::string* reason)
{
    // first is 1 for a sky archive, whose lump 0 is the model, and 0 for the others.
    for (int i = first; i < static_cast<int>(info.lumpCount); i++) {
        const LumpEntry& e = info.lumps[i];
        const std::string prefix = "lump " + std::to_string(i) + ": ";
        // A lump of another type is noted and passed over without affecting the verdict, and its
        // range is not tested either.
        if (e.type != 1 && e.type != 3) {
            out << "  " << prefix << "type " << e.type << ", not an image: " << what << " stays empty\n";
            continue;
        }
        const std::string range = LumpRangeProblem(info, i);
        if (!range.empty()) {
            *reason = range;
            return false;
        }
        LumpImageInfo image;
        std::string why;
        if (!DecodeLumpImage(reader, i, e.type, &image, &why)) {
            *reason = prefix + LumpTypeName(e.type) + " " + what + " cannot be decoded: " + why;
            return false;
        }
        // Size and depth come from the decoded picture, the alpha mode from the lump table.
        out << "  " << prefix << LumpTypeName(e.type) << " " << what << ", " << image.width << " x " << image.height << ", "
            << image.bpp << " bits, alpha mode " << e.alphaMode << "\n";
    }
    return true;
}

// The car-type check gives the verdict; its findings are listed first.
bool VerifyCar(const std::string& path, std::ostream& out, std::string* reason)
{
    // CheckCarFile opens the path itself, so nothing parsed into ArchiveInfo influences the
    // verdict. Findings are printed for refused files too, and a warning alone does not refuse a
    // file.
    const CarCheck check = CheckCarFile(path);
    for (const std::string& line : check.found) out << "  " << line << "\n";
    if (!check.warning.empty()) out << "  warning: " << check.warning << "\n";
    if (!check.usable) *reason = check.reason;
    return check.usable;
}

bool VerifyResource(const std::string& path, const ArchiveInfo& info, std::ostream& out, std::string* reason)
{
    RESFILE reader;
    // the reader's own reason, as the car-type check gives it for car files
    if (const Failure refused = reader.OpenFile(path.c_str()); refused.failed()) {
        *reason = refused.why();
        return false;
    }
    // A sky archive holds its model in lump 0: known by the model's own
    // identifier, or by the sky archive's extension.
    bool sky = path.size() >= 4 && path.compare(path.size() - 4, 4, ".qui") == 0;
    // The order matters: the count is tested before lump 0 is looked up, and the size test keeps
    // the comparison within that lump, so that bytes of a neighbour are not taken for an
    // identifier.
    if (info.lumpCount > 0 && LumpRangeProblem(info, 0).empty() && info.lumps[0].size >= 10 && reader.SeekLump(0)) {
        char head[10] = {};
        reader.stream.read(head, sizeof head);
        // The comparison counts only if all ten bytes were read. The extension's answer is kept
        // whatever the bytes say: a .qui file with a damaged identifier still goes to the model
        // reader and is refused there, where the image check might merely note lump 0 as no image.
        sky = sky || (reader.stream && std::memcmp(head, "MS3D000000", 10) == 0);
        // A short read must not leave the stream failed for the seeks that follow.
        reader.stream.clear();
    }
    if (!sky) return CheckImages(&reader, info, 0, "texture", out, reason);

    // Only the extension can lead here, since the identifier test needs a lump to read.
    if (info.lumpCount == 0) {
        *reason = "a sky archive needs its model in lump 0; this one is empty";
        return false;
    }
    MS3D model;
    if (!ReadModelLump(&reader, info, &model, out, reason)) return false;
    // Lump 0 is the model, so material m takes its texture from lump m + 1. With four lumps there
    // are three textures: materials 0 to 2 have one, and a group using material 3 gets the note
    // below, which does not fail the archive.
    const int textures = static_cast<int>(info.lumpCount) - 1;
    for (int g = 0; g < model.numGroups; g++) {
        const int material = model.groups[g].materialIndex;
        if (material >= textures) {
            out << "  note: group " << g << " uses material " << material << " but the archive has " << textures
                << " textures: it is drawn untextured\n";
        }
    }
    return CheckImages(&reader, info, 1, "texture", out, reason);
}

}  // namespace

// A file that cannot be read and one with no known identifier both give Unknown, and the error
// text is dropped; use ReadArchiveInfo where the difference matters.
ArchiveKind DetectKind(const std::string& path)
{
    ArchiveInfo info;
    std::string error;
    return ReadArchiveInfo(path, &info, &error) ? info.kind : ArchiveKind::Unknown;
}

// True means that the file could be examined, not that it is sound: callers must look at kind and
// headerComplete before using the other fields. Earlier contents of *info are discarded.
bool ReadArchiveInfo(const std::string& path, ArchiveInfo* info, std::string* error)
{
    *info = ArchiveInfo{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0);
    if (length < 0) {
        *error = "cannot measure " + path;
        return false;
    }
    info->fileSize = static_cast<uint64_t>(length);

    // Zero-filled, so fields beyond the end of a short file read as 0. The buffer has the size of
    // the car header and serves both kinds; got records how much of it is real.
    uint8_t header[kCarFileHeaderSize] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const size_t got = static_cast<size_t>(in.gcount());
    // A file shorter than the buffer sets the stream's fail state, which would make the later seek
    // to the lump table and its reads fail.
    in.clear();
    if (got >= 4 && std::memcmp(header, "PAKF", 4) == 0) {
        info->kind = ArchiveKind::Resource;
        info->headerComplete = got >= static_cast<size_t>(kResFileHeaderSize);
        info->lumpCount = U32(header + 12);
        info->sizeCheck = U32(header + 16);
        info->lumpTableOffset = U32(header + 20);
    } else if (got >= 44 && std::memcmp(header + 40, "CARS", 4) == 0) {
        info->kind = ArchiveKind::Car;
        info->headerComplete = got >= static_cast<size_t>(kCarFileHeaderSize);
        // The name field is 40 bytes and need not end in a zero byte; strnlen stops at whichever
        // comes first.
        info->name.assign(reinterpret_cast<const char*>(header), strnlen(reinterpret_cast<const char*>(header), 40));
        info->flags = U32(header + 48);
        info->lumpCount = U32(header + 52);
        info->sizeCheck = U32(header + 56);
        info->lumpTableOffset = U32(header + 60);
        info->scale = U32(header + 64);
        // Stored as 32 bits and shown as signed: 0xffffffff is listed as -1.
        info->maxThrottle = static_cast<int32_t>(U32(header + 68));
        info->steerSpeed = header[72];
        info->maxSteer = header[73];
        info->mass = static_cast<int32_t>(U32(header + 76));
    } else {
        return true;
    }
    // With part of the header absent, the table offset may be nothing but the buffer's zeros, so
    // it is not followed.
    if (!info->headerComplete) return true;

    // Only the entries that lie inside the file are read: a damaged count
    // cannot make this allocate more than the file holds.
    const uint64_t entrySize = info->kind == ArchiveKind::Car ? kCarFileLumpSize : kResFileLumpSize;
    uint64_t present = 0;
    // The test keeps the unsigned subtraction from wrapping when the table starts past the end.
    // With 16-byte entries, a table at 900 in a file of 1000 bytes has room for 100 / 16 = 6
    // entries, even if lumpCount says 5000.
    if (info->lumpTableOffset < info->fileSize) present = (info->fileSize - info->lumpTableOffset) / entrySize;
    if (present > info->lumpCount) present = info->lumpCount;
    in.seekg(info->lumpTableOffset);
    for (uint64_t i = 0; i < present; i++) {
        // Sized for a resource entry, so a car entry must not be longer. If it is shorter, the
        // remaining fields stay 0.
        uint8_t entry[kResFileLumpSize] = {};
        in.read(reinterpret_cast<char*>(entry), static_cast<std::streamsize>(entrySize));
        // Entries read so far are kept, so lumps can hold fewer than lumpCount; ListArchive
        // reports the difference.
        if (!in) break;
        LumpEntry e;
        e.size = U32(entry);
        e.offset = U32(entry + 4);
        e.type = U32(entry + 8);
        e.alphaMode = U32(entry + 12);
        info->lumps.push_back(e);
    }
    return true;
}

// Shows damage without judging it: an incomplete header, a wrong size check or a cut table still
// returns true. False is left for a file that cannot be read or is of neither kind.
bool ListArchive(const std::string& path, std::ostream& out, std::string* error)
{
    ArchiveInfo info;
    if (!ReadArchiveInfo(path, &info, error)) return false;
    out << path << ": " << KindName(info.kind) << ", " << info.fileSize << " bytes\n";
    if (info.kind == ArchiveKind::Unknown) {
        *error = path + ": neither a resource archive (\"PAKF\" at 0) nor a car data file (\"CARS\" at 40)";
        return false;
    }
    if (!info.headerComplete) {
        out << "  header incomplete\n";
        return true;
    }
    const bool car = info.kind == ArchiveKind::Car;
    // The header stores the bitwise complement of the file's length: 1000 bytes (0x000003e8) must
    // have 0xfffffc17. A file cut short or extended no longer matches.
    const bool sizeOk = info.sizeCheck == ~static_cast<uint32_t>(info.fileSize);
    if (car) out << "  name            \"" << info.name << "\"\n  flags           " << Hex(info.flags) << "\n";
    out << "  lumpCount       " << info.lumpCount << "\n";
    out << "  sizeCheck       " << Hex(info.sizeCheck) << (sizeOk ? " (matches the length)" : " (does not match the length)") << "\n";
    out << "  lumpTableOffset " << info.lumpTableOffset << "\n";
    if (car) {
        out << "  scale           " << info.scale << "\n  maxThrottle     " << info.maxThrottle << "\n  steerSpeed      "
            << static_cast<int>(info.steerSpeed) << "\n  maxSteer        " << static_cast<int>(info.maxSteer) << "\n  mass            "
            << info.mass << "\n";
    }
    out << "  lump  type      alpha  offset      size\n";
    for (size_t i = 0; i < info.lumps.size(); i++) {
        const LumpEntry& e = info.lumps[i];
        char line[128] = {};
        std::snprintf(line, sizeof line, "  %4zu  %-8s  %5u  %10u  %10u\n", i, LumpTypeName(e.type).c_str(), e.alphaMode, e.offset, e.size);
        out << line;
    }
    // Says how many entries were announced but not read: a lumpCount of 8 with 6 entries in the
    // table gives 2.
    if (info.lumps.size() < info.lumpCount) out << "  (" << info.lumpCount - info.lumps.size() << " entries lie past the end of the file)\n";
    return true;
}

// The heading is printed before the verdict, so out can hold a partial report when this returns
// false. Header fields are not judged here, apart from the kind; that is left to the reader each
// kind is handed to.
bool VerifyArchive(const std::string& path, std::ostream& out, std::string* reason)
{
    ArchiveInfo info;
    if (!ReadArchiveInfo(path, &info, reason)) return false;
    if (info.kind == ArchiveKind::Unknown) {
        *reason = "neither a resource archive (\"PAKF\" at 0) nor a car data file (\"CARS\" at 40)";
        return false;
    }
    out << path << ": " << KindName(info.kind) << ", " << info.fileSize << " bytes, " << info.lumpCount << " lumps\n";
    if (info.kind == ArchiveKind::Car) return VerifyCar(path, out, reason);
    return VerifyResource(path, info, out, reason);
}
