// Picks the decoder by the data's signature, reads picture files whole, and
// holds the size limits that every decoder applies before it allocates.
#include "platform/PictureCodec.h"

#include "platform/PictureFormats.h"
#include "platform/RegularFile.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstring>

namespace {
// Picture files larger than this are not read at all.
constexpr size_t kMaxPictureFileBytes = size_t{1} << 30;

bool StartsWith(const unsigned char* bytes, size_t length, const char* magic, size_t at = 0)
{
    // The length comes from strlen, so a signature given here cannot contain a zero byte. Data too
    // short for it is simply no match.
    const size_t n = std::strlen(magic);
    return length >= at + n && std::memcmp(bytes + at, magic, n) == 0;
}
}  // namespace

// An SVG document is XML text whose root is <svg>; look for it near the start,
// past an XML declaration, comments or a doctype.
bool LooksLikeSvgDocument(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    if (StartsWith(bytes, length, "\xEF\xBB\xBF")) i = 3;
    while (i < length && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i >= length || bytes[i] != '<') return false;
    // The window counts from the start of the data, not from the first '<', and the loop's k + 4
    // keeps the comparison inside it.
    const size_t window = length < 4096 ? length : 4096;
    for (size_t k = i; k + 4 <= window; ++k) {
        if (std::memcmp(bytes + k, "<svg", 4) == 0) return true;
    }
    return false;
}

bool PictureSidesAllowed(long long width, long long height, std::string* error)
{
    // Takes long long so that a decoder can pass sides as the header gives them, before narrowing
    // to int. error is written without a null test, so callers must supply one.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        *error = "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    return true;
}

bool PictureSizeAllowed(long long width, long long height, std::string* error)
{
    if (!PictureSidesAllowed(width, height, error)) return false;
    // With both sides already at most 65535, the product cannot overflow. 16384 x 8192 is exactly
    // the limit and passes; 20000 x 10000 is refused although each side is allowed.
    if (width * height > kMaxPicturePixels) {
        *error = "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    return true;
}

bool AllocatePicture(int width, int height, int bitsPerPixel, DecodedPicture* out, std::string* error)
{
    if (!PictureSizeAllowed(width, height, error)) return false;
    out->width = width;
    out->height = height;
    out->bitsPerPixel = bitsPerPixel;
    // Rows are packed without padding: 101 pixels at 24 bits take 303 bytes. The side limit keeps
    // this within an int even at 32 bits.
    out->stride = width * (bitsPerPixel / 8);
    // assign also clears whatever a reused picture held, so pixels a decoder does not write stay
    // zero. The own size is left for others to set.
    out->pixels.assign(static_cast<size_t>(out->stride) * static_cast<size_t>(height), 0);
    return true;
}

PictureSize SizeWanted::For(PictureSize own) const
{
    switch (rule) {
    case Rule::Own:
        return {};
    case Rule::Exactly:
        return size;
    case Rule::AtMost:
        // Each side is cut separately, so the shape may change: 4000 x 1000 within 1000 x 1000
        // gives a square.
        return {std::min(own.width, size.width), std::min(own.height, size.height)};
    case Rule::Texture:
        return {static_cast<int>(PictureTextureSide(static_cast<unsigned>(own.width), detail, largest)),
                static_cast<int>(PictureTextureSide(static_cast<unsigned>(own.height), detail, largest))};
    case Rule::PixelsAtMost: {
        const double area = static_cast<double>(own.width) * static_cast<double>(own.height);
        if (area <= static_cast<double>(pixels)) return {};
        // The root spreads the reduction over both sides: 4000 x 3000 for 3000000 pixels gives 0.5
        // and so 2000 x 1500. The floor of 1 keeps a very thin picture from a side of 0, which
        // belongs to the "own size" answer.
        const double shrink = std::sqrt(static_cast<double>(pixels) / area);
        return {std::max(1, static_cast<int>(own.width * shrink)), std::max(1, static_cast<int>(own.height * shrink))};
    }
    case Rule::Halved: {
        PictureSize half = own;
        // Tests the halved shorter side before taking the step. 1000 x 601 with 3 halvings and
        // shortest 200 becomes 500 x 301, then stops because 150 is too short.
        for (int i = 0; i < halvings && std::min(half.width, half.height) / 2 >= shortest; ++i)
            half = {(half.width + 1) / 2, (half.height + 1) / 2};
        return half.width == own.width && half.height == own.height ? PictureSize{} : half;
    }
    }
    return {};
}

unsigned PictureTextureSide(unsigned side, int detail, unsigned maxSize)
{
    if (detail == 0) return 512;
    if (detail == 1) return 1024;
    // Rounds the exponent, not the side, so the change between 1024 and 2048 lies near 1448: 1400
    // gives 1024 and 1500 gives 2048.
    const double exponent = std::floor(std::log2(static_cast<double>(side)) + 0.5);
    const auto size = static_cast<unsigned>(std::ldexp(1.0, static_cast<int>(exponent)));
    return size > maxSize ? maxSize : size;
}

bool DecodePicture(const void* data, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                   std::string* error, RowForm form)
{
    // Decoding goes into locals, so *out is untouched on failure and the decoders have a reason to
    // write to even when the caller passes a null error.
    std::string reason;
    DecodedPicture picture;
    const auto* bytes = static_cast<const unsigned char*>(data);
    bool ok = false;
    if (bytes == nullptr || length == 0) {
        reason = "no picture data";
    } else if (StartsWith(bytes, length, "\xFF\xD8\xFF")) {
        ok = DecodeJpeg(bytes, length, wanted, &picture, &reason);
    } else if (StartsWith(bytes, length, "\x89PNG\r\n\x1A\n")) {
        ok = DecodePng(bytes, length, &picture, &reason);
    } else if (StartsWith(bytes, length, "GIF87a") || StartsWith(bytes, length, "GIF89a")) {
        ok = DecodeGif(bytes, length, &picture, &reason);
    } else if (StartsWith(bytes, length, "RIFF") && StartsWith(bytes, length, "WEBP", 8)) {
        // RIFF is a container shared with other kinds of file, and bytes 4 to 7 hold a length, so
        // the type is looked for at 8.
        ok = DecodeWebp(bytes, length, &picture, &reason);
    } else if (LooksLikeSvgDocument(bytes, length)) {
        // Tried last because it searches text rather than matching fixed first bytes. Only this
        // decoder and the JPEG one receive wanted; callers must expect other formats to ignore it.
        ok = DecodeSvg(bytes, length, wanted, &picture, &reason);
    } else {
        reason = "not a picture format Tarvo reads";
    }
    if (!ok) {
        if (error != nullptr) *error = reason;
        return false;
    }
    // Runs on the finished picture, so no decoder needs to know about the row form.
    if (form == RowForm::Rgb565BottomUp) PackRgb565BottomUp(&picture);
    *out = std::move(picture);
    return true;
}

bool ReadPictureFile(const char* path, std::vector<unsigned char>* bytes, std::string* error)
{
    const std::string name = path == nullptr ? "" : path;
    std::string why;
    // only a regular file: a FIFO under a picture's name would block for ever
    if (path == nullptr || !ReadRegularFile(path, kMaxPictureFileBytes, bytes, &why)) {
        // why is still empty when path is null, since nothing was read; the general wording then
        // stands in.
        if (error != nullptr) *error = name + ": " + (why.empty() ? "cannot be opened" : why);
        return false;
    }
    return true;
}

bool DecodePictureFile(const char* path, const SizeWanted& wanted, DecodedPicture* out, std::string* error)
{
    std::vector<unsigned char> bytes;
    if (!ReadPictureFile(path, &bytes, error)) return false;
    std::string reason;
    if (!DecodePicture(bytes.data(), bytes.size(), wanted, out, &reason)) {
        // DecodePicture knows no file name, so the path is put in front here. It cannot be null,
        // as ReadPictureFile would have failed.
        if (error != nullptr) *error = std::string(path) + ": " + reason;
        return false;
    }
    return true;
}

bool IsPictureFileName(const char* name)
{
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".webp", ".svg"};
    const size_t n = std::strlen(name);
    for (const char* extension : kExtensions) {
        const size_t e = std::strlen(extension);
        // n > e keeps the subtraction in range and refuses a bare ".png". For "photo.JPG" the
        // comparison starts at 9 - 4 = 5.
        if (n > e && strcasecmp(name + n - e, extension) == 0) return true;
    }
    return false;
}
