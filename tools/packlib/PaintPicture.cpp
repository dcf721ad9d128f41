// The TGA reader for every kind of TGA, and the conversion of paint pictures
// into the loader's form. The header's counts are checked against the bytes
// there are before anything is allocated from them.
#include "tools/packlib/PaintPicture.h"

#include "tools/packlib/TgaWriter.h"

#include <cstring>

namespace {

// Stores the message and returns false, so a check can refuse its input in one return statement.
// `error` is written without a test and must point to a string.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Low byte first, put together from single bytes so that b needs no alignment: 0x34 0x12 gives
// 0x1234.
unsigned U16(const uint8_t* b) { return b[0] | (b[1] << 8); }

// The fixed 18-byte header, as the format's table lays it out.
struct TgaHeader {
    unsigned idLength = 0, mapType = 0, imageType = 0;
    unsigned mapFirst = 0, mapLength = 0, mapEntryBits = 0;
    unsigned width = 0, height = 0, depth = 0, descriptor = 0;
    bool TopFirst() const { return (descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
    unsigned AlphaBits() const { return descriptor & 0x0F; }
    // Packed types are the raw ones plus 8, so type 10 is packed and its Kind is 10 & 7 = 2, true
    // colour.
    bool RunLength() const { return imageType >= 9; }
    unsigned Kind() const { return imageType & 7u; }  // 1 colour-mapped, 2 true colour, 3 grey
};

// Needs 18 readable bytes at b; callers test the size first. Bytes 8 to 11, the picture's origin,
// are not kept.
TgaHeader ReadHeader(const uint8_t* b)
{
    TgaHeader h;
    h.idLength = b[0];
    h.mapType = b[1];
    h.imageType = b[2];
    h.mapFirst = U16(b + 3);
    h.mapLength = U16(b + 5);
    h.mapEntryBits = b[7];
    h.width = U16(b + 12);
    h.height = U16(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
    return h;
}

// One stored value (a pixel or a colour-map entry) of `bits` bits as R, G, B, A.
void Colour(const uint8_t* p, unsigned bits, bool grey, bool alpha16, uint8_t rgba[4])
{
    // A 16-bit grey value is one byte of grey followed by one of alpha.
    if (grey) {
        rgba[0] = rgba[1] = rgba[2] = p[0];
        rgba[3] = bits == 16 ? p[1] : 255;
        return;
    }
    if (bits == 15 || bits == 16) {
        const unsigned v = U16(p);
        // Repeats the top three bits below the five, so the range ends at full white: 31 gives 248
        // | 7 = 255, and 16 gives 128 | 4 = 132.
        const auto five = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        rgba[0] = five((v >> 10) & 31);
        rgba[1] = five((v >> 5) & 31);
        rgba[2] = five(v & 31);
        // The top bit counts as alpha only when the descriptor declares alpha bits; otherwise a
        // clear bit would turn ordinary pixels transparent.
        rgba[3] = bits == 16 && alpha16 && (v & 0x8000u) == 0 ? 0 : 255;
        return;
    }
    // Stored order is blue, green, red, so the first and third bytes change places.
    rgba[0] = p[2];
    rgba[1] = p[1];
    rgba[2] = p[0];
    rgba[3] = bits == 32 ? p[3] : 255;
}

bool CheckHeader(const TgaHeader& h, std::string* error)
{
    // The mask lets only bits 0, 1 and 3 through, which leaves 0 to 3 and 8 to 11; the Kind test
    // then drops 0 and 8. Without the mask, type 17 would pass as Kind 17 & 7 = 1.
    if (h.Kind() < 1 || h.Kind() > 3 || (h.imageType & ~11u) != 0 || h.imageType == 8) {
        return Fail(error, "TGA image type " + std::to_string(h.imageType) + " is not a picture type (1, 2, 3, 9, 10 or 11)");
    }
    if (h.width == 0 || h.height == 0) return Fail(error, "the TGA picture is 0 pixels wide or high");
    if (h.width > kMaxPaintSide || h.height > kMaxPaintSide) {
        return Fail(error, "the TGA picture is " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                               " pixels; scale it to at most " + std::to_string(kMaxPaintSide) + " a side");
    }
    const bool depthOk = h.Kind() == 1 ? h.depth == 8 || h.depth == 16
                         : h.Kind() == 3 ? h.depth == 8 || h.depth == 16
                                         : h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    if (!depthOk) return Fail(error, "a TGA picture of type " + std::to_string(h.imageType) + " with " + std::to_string(h.depth) + " bits a pixel");
    // Only a colour-mapped picture depends on its map. Other kinds may carry one too, which
    // DecodeTga steps over without using its entries.
    if (h.Kind() == 1) {
        if (h.mapType != 1) return Fail(error, "the colour-mapped TGA picture has no colour map");
        const unsigned e = h.mapEntryBits;
        if (e != 15 && e != 16 && e != 24 && e != 32) return Fail(error, "the TGA colour map has " + std::to_string(e) + "-bit entries");
    }
    return true;
}

// Reads the pixels (raw or in packets that may run on across rows) into
// file order, then sets them upright: top row first, left to right.
class TgaPixels {
public:
    // Keeps a reference to the header and pointers into the file's bytes, so both must outlive
    // this object. `map` is read only for colour-mapped pictures and may be null for the others.
    TgaPixels(const TgaHeader& h, const uint8_t* data, size_t size, const uint8_t* map) : h_(h), at_(data), end_(data + size), map_(map) {}

    bool Read(DecodedPicture* out, std::string* error)
    {
        const size_t count = static_cast<size_t>(h_.width) * h_.height;
        const unsigned bytes = (h_.depth + 7) / 8;
        // What the bytes left can hold bounds the picture before anything is
        // allocated for it: a packet of 1 + `bytes` bytes yields at most 128 pixels.
        const size_t left = static_cast<size_t>(end_ - at_);
        // The packed bound rounds up, since a last packet may be cut short: 8 bytes left at 24
        // bits give (8 + 3) / 4 * 128 = 256 pixels. It is only an upper limit, so the loop still
        // checks each read.
        const size_t reachable = h_.RunLength() ? (left + bytes) / (1 + bytes) * 128 : left / bytes;
        if (count > reachable) return Fail(error, "the TGA picture's pixels end early");
        std::vector<uint8_t> rgba(count * 4);
        size_t done = 0;
        while (done < count) {
            size_t run = 1;
            bool repeat = false;
            if (h_.RunLength()) {
                if (at_ >= end_) return Fail(error, "the TGA picture's pixel packets end early");
                repeat = (*at_ & 0x80) != 0;
                // The low seven bits hold the count less one: 0x83 is a repeat packet of 4 pixels,
                // 0x03 a packet of 4 separate ones.
                run = (*at_ & 0x7F) + 1u;
                ++at_;
                // Must come before the pixels are written, because `rgba` has room for exactly
                // `count` of them.
                if (run > count - done) return Fail(error, "a TGA pixel packet holds more pixels than the picture has left");
            } else {
                // A raw picture goes through the same loop as one long run without repeats.
                run = count;
            }
            for (size_t i = 0; i < run; ++i) {
                // A repeat packet stores one pixel. The first pass decodes it and the later ones
                // copy the pixel just before, which exists because i is then at least 1.
                if (!repeat || i == 0) {
                    if (static_cast<size_t>(end_ - at_) < bytes) return Fail(error, "the TGA picture's pixels end early");
                    if (!Pixel(at_, &rgba[done * 4], error)) return false;
                    at_ += bytes;
                } else {
                    std::memcpy(&rgba[done * 4], &rgba[(done - 1) * 4], 4);
                }
                ++done;
            }
        }
        Upright(rgba, out);
        return true;
    }

private:
    bool Pixel(const uint8_t* p, uint8_t rgba[4], std::string* error) const
    {
        const bool alpha16 = h_.AlphaBits() > 0;
        if (h_.Kind() != 1) {
            Colour(p, h_.depth, h_.Kind() == 3, alpha16, rgba);
            return true;
        }
        const unsigned index = h_.depth == 16 ? U16(p) : p[0];
        // The first test keeps the unsigned subtraction from wrapping. With mapFirst 16 and
        // mapLength 4, indices 16 to 19 are valid and 18 picks entry 2 of the stored map.
        if (index < h_.mapFirst || index - h_.mapFirst >= h_.mapLength) return Fail(error, "a TGA pixel names a colour the colour map does not have");
        const unsigned entry = (h_.mapEntryBits + 7) / 8;
        // The entry's own bit size decides how the colour is unpacked; the pixel's depth only
        // gives the width of the index.
        Colour(map_ + static_cast<size_t>(index - h_.mapFirst) * entry, h_.mapEntryBits, false, alpha16, rgba);
        return true;
    }

    // File rows run bottom to top unless the descriptor says top first.
    void Upright(const std::vector<uint8_t>& rgba, DecodedPicture* out) const
    {
        const size_t count = static_cast<size_t>(h_.width) * h_.height;
        bool opaque = true;
        for (size_t i = 0; i < count && opaque; ++i) opaque = rgba[i * 4 + 3] == 255;
        // Alpha that is nothing but zeros is an unused attribute byte, not a clear picture.
        bool allClear = !opaque;
        for (size_t i = 0; i < count && allClear; ++i) allClear = rgba[i * 4 + 3] == 0;
        // Alpha is kept only when it varies or holds partial values. All 255 or all 0 gives three
        // channels, and the copy below then leaves the fourth byte out.
        const int channels = opaque || allClear ? 3 : 4;
        *out = DecodedPicture{};
        out->width = static_cast<int>(h_.width);
        out->height = static_cast<int>(h_.height);
        out->own = {out->width, out->height};
        out->bitsPerPixel = channels * 8;
        out->stride = out->width * channels;
        out->pixels.resize(static_cast<size_t>(out->stride) * out->height);
        for (unsigned y = 0; y < h_.height; ++y) {
            // In a picture 4 rows high stored bottom first, output row 0 comes from file row 3.
            const unsigned fileRow = h_.TopFirst() ? y : h_.height - 1 - y;
            for (unsigned x = 0; x < h_.width; ++x) {
                const unsigned fileColumn = h_.RightToLeft() ? h_.width - 1 - x : x;
                const uint8_t* s = &rgba[(static_cast<size_t>(fileRow) * h_.width + fileColumn) * 4];
                uint8_t* d = &out->pixels[static_cast<size_t>(y) * out->stride + static_cast<size_t>(x) * channels];
                std::memcpy(d, s, static_cast<size_t>(channels));
            }
        }
    }

    const TgaHeader& h_;
    const uint8_t* at_;
    const uint8_t* end_;
    const uint8_t* map_;
};

bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

}  // namespace

// Works through the file in stored order: header, ID field, colour map, pixels. Each part's size
// is checked against `size` before the next is reached, and `out` is filled only once all the
// pixels have been read.
bool DecodeTga(const uint8_t* bytes, size_t size, DecodedPicture* out, std::string* error)
{
    if (size < 18) return Fail(error, "the TGA picture ends inside its 18-byte header");
    const TgaHeader h = ReadHeader(bytes);
    if (!CheckHeader(h, error)) return false;
    // The ID field and the colour map (present in any kind when the map type says so) come first.
    size_t at = 18 + h.idLength;
    const uint8_t* map = nullptr;
    if (h.mapType == 1) {
        // The map is measured for every kind of picture, as its bytes lie before the pixels even
        // when unused. 15-bit entries take 2 bytes.
        const size_t mapBytes = static_cast<size_t>(h.mapLength) * ((h.mapEntryBits + 7) / 8);
        if (at + mapBytes > size) return Fail(error, "the TGA picture ends inside its colour map");
        map = bytes + at;
        at += mapBytes;
    } else if (h.mapType != 0) {
        return Fail(error, "the TGA colour-map type " + std::to_string(h.mapType) + " is unknown");
    }
    // Without a colour map nothing has yet compared the ID length with the file. This has to
    // precede `size - at`, which would wrap to a huge count.
    if (at > size) return Fail(error, "the TGA picture ends inside its ID field");
    TgaPixels pixels(h, bytes + at, size - at, map);
    return pixels.Read(out, error);
}

// True when the file can be stored unchanged: no ID field, no colour map, origin 0, type 2 or 10,
// 24 or 32 bits, rows bottom first and left to right. It looks at the header only, so the pixels
// must be checked by decoding.
bool IsLoaderTga(const uint8_t* bytes, size_t size)
{
    if (size < 18) return false;
    static const uint8_t raw[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static const uint8_t packed[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const TgaHeader h = ReadHeader(bytes);
    return (std::memcmp(bytes, raw, 12) == 0 || std::memcmp(bytes, packed, 12) == 0) && (h.depth == 24 || h.depth == 32) &&
           !h.TopFirst() && !h.RightToLeft();
}

bool DecodePaintPicture(const uint8_t* bytes, size_t size, DecodedPicture* out, std::string* error)
{
    // TGA has no signature: whatever the platform does not recognise is read as one.
    std::string why;
    // Both reasons are held back, because a failure here is not final and the one worth reporting
    // depends on how the file starts.
    if (DecodePicture(bytes, size, nullptr, out, &why)) return true;
    std::string tgaWhy;
    if (DecodeTga(bytes, size, out, &tgaWhy)) return true;
    // A file that starts like a picture the platform knows keeps the platform's reason.
    const bool known = size >= 4 && (std::memcmp(bytes, "\x89PNG", 4) == 0 || std::memcmp(bytes, "RIFF", 4) == 0 ||
                                     std::memcmp(bytes, "GIF8", 4) == 0 || (bytes[0] == 0xFF && bytes[1] == 0xD8));
    return Fail(error, known ? why : "neither a picture the platform decodes nor a TGA: " + tgaWhy);
}

// Turns a picture file into a lump, with `what` telling the user what was done to it. Decoding
// comes first even for files that are then kept byte for byte, so a damaged or oversized one is
// refused before `lump` is touched.
bool PaintLump(const std::vector<uint8_t>& bytes, LumpOut* lump, std::string* what, std::string* error)
{
    DecodedPicture picture;
    if (!DecodePaintPicture(bytes.data(), bytes.size(), &picture, error)) return false;
    // DecodeTga applies this limit itself, but pictures decoded by the platform reach this point
    // unmeasured.
    if (picture.width > kMaxPaintSide || picture.height > kMaxPaintSide) {
        return Fail(error, "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                               " pixels; scale it to at most " + std::to_string(kMaxPaintSide) + " a side");
    }
    if (IsJpeg(bytes) || IsLoaderTga(bytes.data(), bytes.size())) {
        lump->bytes = bytes;
        lump->type = IsJpeg(bytes) ? 3 : 1;
        *what = "kept as it is";
        return true;
    }
    // The loader shows a TGA's first row at the bottom: rows go in bottom first.
    const size_t rowBytes = static_cast<size_t>(picture.width) * (picture.bitsPerPixel / 8);
    // Rows are packed without gaps, while the decoded picture is stepped through by its stride,
    // which need not equal rowBytes. In a picture 3 rows high, row 0 lands in row 2.
    std::vector<uint8_t> rows(rowBytes * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(&rows[static_cast<size_t>(picture.height - 1 - y) * rowBytes], &picture.pixels[static_cast<size_t>(y) * picture.stride],
                    rowBytes);
    }
    lump->bytes = WriteTga(rows.data(), picture.width, picture.height, picture.bitsPerPixel, true);
    // The same lump type as a TGA kept as it is; 3 is used for JPEG.
    lump->type = 1;
    *what = "converted to a " + std::to_string(picture.bitsPerPixel) + "-bit TGA";
    return true;
}
