// TGA decoding from a stream (archive lumps) or a file by path. Both families
// share one decoder written against a small byte source.
#include "image/TGALoader.h"

#include "image/Texture.h"
#include "maths/Misc.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

thread_local TGAHeader tgaheader = {};
thread_local TGA tga = {};
const unsigned char uTGAcompare[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char cTGAcompare[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
constexpr int64_t kUnknown = -1;
constexpr uint32_t kLargestRun = 128;  // pixels one packet can yield

// The decoder's last refusal on this thread: its text, and the title of the
// alert that the LoadTGA entry points show with it.
struct Refusal {
    const char* message = nullptr;
    const char* title = nullptr;
};
thread_local Refusal tRefusal;

bool Fail(const char* message, const char* title = "ERROR")
{
    tRefusal = Refusal{message, title};
    return false;
}

// The LoadTGA entry points alert about a refusal; DecodeTGA hands it back.
bool Alerted(bool decoded)
{
    if (!decoded) MessageBox(nullptr, tRefusal.message, tRefusal.title, 0);
    return decoded;
}

Failure Answer(bool decoded) { return decoded ? Failure() : Failure::Because(tRefusal.message); }

bool FailAndRelease(Texture* t, const char* message)
{
    std::free(t->imageData);
    t->imageData = nullptr;
    return Fail(message);
}

struct StreamSource {
    std::istream* stream;

    bool Read(void* into, size_t count) const
    {
        stream->read(static_cast<char*>(into), static_cast<std::streamsize>(count));
        return !stream->fail() && !stream->bad();
    }
    // Bytes after the read position, or kUnknown for a stream that cannot seek.
    int64_t Remaining() const
    {
        const std::streampos here = stream->tellg();
        if (here == std::streampos(-1)) return kUnknown;
        stream->seekg(0, std::ios::end);
        const std::streampos end = stream->tellg();
        stream->seekg(here);
        if (end == std::streampos(-1) || !*stream) {
            stream->clear();
            stream->seekg(here);
            return kUnknown;
        }
        return static_cast<int64_t>(end - here);
    }
};

struct FileSource {
    FILE* file;

    bool Read(void* into, size_t count) const { return std::fread(into, 1, count, file) == count; }
    int64_t Remaining() const
    {
        const off_t here = ftello(file);
        if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return kUnknown;
        const off_t end = ftello(file);
        if (fseeko(file, here, SEEK_SET) != 0 || end < here) return kUnknown;
        return static_cast<int64_t>(end - here);
    }
};

// Reads and checks the 6 info bytes and fills the record's size and format,
// and the scratch's bytes per pixel and image size.
template <typename Source>
bool ReadInfo(Texture* t, const Source& src)
{
    if (!src.Read(tga.header, sizeof tga.header)) return Fail("Could not read info header");
    t->width = tga.header[0] + 256u * tga.header[1];
    t->height = tga.header[2] + 256u * tga.header[3];
    t->bpp = tga.header[4];
    tga.width = t->width;
    tga.height = t->height;
    tga.bpp = t->bpp;
    // 16-bit sides allow images of more than 4 GiB; their size would wrap in 32 bits
    const uint64_t size = static_cast<uint64_t>(t->width) * t->height * (t->bpp / 8);
    if (t->width == 0 || t->height == 0 || (t->bpp != 24 && t->bpp != 32) || size > UINT32_MAX) {
        return Fail("Invalid texture information");
    }
    t->type = t->bpp == 24 ? GL_RGB : GL_RGBA;
    tga.bytesPerPixel = t->bpp / 8;
    tga.imageSize = static_cast<uint32_t>(size);
    return true;
}

template <typename Source>
bool DecodeUncompressed(Texture* t, const Source& src)
{
    if (!ReadInfo(t, src)) return false;
    const uint32_t size = tga.imageSize;
    // A header that promises more than the stream holds cannot be read in full:
    // say so before asking for the memory.
    const int64_t remaining = src.Remaining();
    if (remaining != kUnknown && remaining < static_cast<int64_t>(size)) return Fail("Could not read image data");

    t->imageData = static_cast<unsigned char*>(std::malloc(size));
    if (t->imageData == nullptr) return Fail("Could not allocate memory for image");
    if (!src.Read(t->imageData, size)) return FailAndRelease(t, "Could not read image data");

    const uint32_t step = tga.bytesPerPixel;
    for (uint32_t i = 0; i < size; i += step) {
        const unsigned char b = t->imageData[i];
        t->imageData[i] = t->imageData[i + 2];
        t->imageData[i + 2] = b;
    }
    return true;
}

template <typename Source>
bool DecodeCompressed(Texture* t, const Source& src)
{
    if (!ReadInfo(t, src)) return false;
    const uint32_t pixelSize = tga.bytesPerPixel;
    const uint32_t pixelCount = t->width * t->height;

    // Every packet costs at least a header and one pixel and yields at most
    // kLargestRun pixels, so the bytes left bound what can be decoded. A block
    // of that bound is enough: the decode runs out of data before it fills it.
    uint32_t capacity = pixelCount;
    const int64_t remaining = src.Remaining();
    if (remaining != kUnknown) {
        const uint64_t reachable = static_cast<uint64_t>(remaining) / (1 + pixelSize) * kLargestRun;
        if (reachable < capacity) capacity = static_cast<uint32_t>(reachable);
    }
    t->imageData = static_cast<unsigned char*>(std::malloc(capacity == 0 ? 1 : size_t{capacity} * pixelSize));
    if (t->imageData == nullptr) return Fail("Could not allocate memory for image");

    unsigned char pixel[4] = {};
    uint32_t stored = 0;
    uint32_t byte = 0;
    const auto store = [&]() {
        if (stored >= pixelCount) return FailAndRelease(t, "Too many pixels read");
        // unreachable by the bound above; kept so no write can leave the block
        if (stored >= capacity) return FailAndRelease(t, "Could not read image data");
        unsigned char* d = t->imageData + byte;
        d[0] = pixel[2];
        d[1] = pixel[1];
        d[2] = pixel[0];
        if (pixelSize == 4) d[3] = pixel[3];
        ++stored;
        byte += pixelSize;
        return true;
    };

    while (stored < pixelCount) {
        unsigned char h = 0;
        if (!src.Read(&h, 1)) return FailAndRelease(t, "Could not read RLE header");
        if (h < 128) {
            for (uint32_t i = 0; i <= h; ++i) {
                if (!src.Read(pixel, pixelSize)) return FailAndRelease(t, "Could not read image data");
                if (!store()) return false;
            }
        } else {
            if (!src.Read(pixel, pixelSize)) return FailAndRelease(t, "Could not read from file");
            for (uint32_t i = 0; i < h - 127u; ++i) {
                if (!store()) return false;
            }
        }
    }
    return true;
}

bool IsOpen(std::istream* stream)
{
    if (stream == nullptr || stream->rdbuf() == nullptr) return false;
    const auto* file = dynamic_cast<const std::ifstream*>(stream);
    return file == nullptr || file->is_open();
}

template <typename Source>
bool DecodeBySignature(Texture* t, const Source& src, bool (*uncompressed)(Texture*, const Source&),
                       bool (*compressed)(Texture*, const Source&))
{
    if (!src.Read(tgaheader.header, sizeof tgaheader.header)) return Fail("Could not read file header");
    if (std::memcmp(tgaheader.header, uTGAcompare, sizeof uTGAcompare) == 0) return uncompressed(t, src);
    if (std::memcmp(tgaheader.header, cTGAcompare, sizeof cTGAcompare) == 0) return compressed(t, src);
    return Fail("TGA file be type 2 or type 10 ", "Invalid Image");
}

bool DecodeStream(Texture* t, std::istream* stream)
{
    if (!IsOpen(stream)) return Fail("Could not open texture file");
    return DecodeBySignature<StreamSource>(t, StreamSource{stream}, DecodeUncompressed<StreamSource>,
                                           DecodeCompressed<StreamSource>);
}
}  // namespace

Failure DecodeTGA(Texture* t, std::istream* stream) { return Answer(DecodeStream(t, stream)); }

bool LoadTGA2(Texture* t, std::istream* stream) { return Alerted(DecodeStream(t, stream)); }

bool LoadUncompressedTGA2(Texture* t, std::istream* stream)
{
    return Alerted(DecodeUncompressed(t, StreamSource{stream}));
}

bool LoadCompressedTGA2(Texture* t, std::istream* stream) { return Alerted(DecodeCompressed(t, StreamSource{stream})); }

bool LoadTGA(Texture* t, const char* path)
{
    FILE* file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (file == nullptr) return Alerted(Fail("Could not open texture file"));
    const bool ok = DecodeBySignature<FileSource>(t, FileSource{file}, DecodeUncompressed<FileSource>,
                                                  DecodeCompressed<FileSource>);
    std::fclose(file);
    return Alerted(ok);
}

bool LoadUncompressedTGA(Texture* t, FILE* file) { return Alerted(DecodeUncompressed(t, FileSource{file})); }

bool LoadCompressedTGA(Texture* t, FILE* file) { return Alerted(DecodeCompressed(t, FileSource{file})); }
