// The size a picture declares in its header, read without decoding it: JPEG
// frame header, PNG IHDR, GIF logical screen, WebP VP8, VP8L or VP8X chunk.
// Callers with a budget judge a picture before any decoder allocates for it.
#include "platform/PictureCodec.h"

#include <cstdint>
#include <cstring>

namespace {

bool Has(const unsigned char* b, size_t length, const char* magic, size_t at = 0)
{
    const size_t n = std::strlen(magic);
    return length >= at + n && std::memcmp(b + at, magic, n) == 0;
}

uint32_t Be16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t Le24(const unsigned char* p) { return Le16(p) | static_cast<uint32_t>(p[2]) << 16; }
uint32_t Be32(const unsigned char* p) { return Be16(p) << 16 | Be16(p + 2); }

// Start-of-frame markers: every C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Walks the marker segments up to the first frame header; the scan data
// (after SOS) is never reached in a well-formed file before it.
HeaderSize JpegSize(const unsigned char* b, size_t length, PictureSize* size)
{
    size_t at = 2;
    while (at < length) {
        if (b[at] != 0xFF) return HeaderSize::Damaged;
        while (at < length && b[at] == 0xFF) ++at;  // fill bytes before a marker
        if (at >= length) break;
        const unsigned char marker = b[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // segments without a length
        if (marker == 0xD9 || marker == 0xDA || at + 2 > length) break;     // image end or scan before a frame
        const size_t segment = Be16(b + at);
        if (segment < 2) break;
        if (IsFrameMarker(marker)) {
            if (segment < 7 || at + 7 > length) break;
            size->height = static_cast<int>(Be16(b + at + 3));
            size->width = static_cast<int>(Be16(b + at + 5));
            return size->width > 0 && size->height > 0 ? HeaderSize::Read : HeaderSize::Damaged;
        }
        at += segment;
    }
    return HeaderSize::Damaged;
}

HeaderSize WebpSize(const unsigned char* b, size_t length, PictureSize* size)
{
    if (Has(b, length, "VP8X", 12) && length >= 30) {
        size->width = static_cast<int>(Le24(b + 24) + 1);
        size->height = static_cast<int>(Le24(b + 27) + 1);
        return HeaderSize::Read;
    }
    if (Has(b, length, "VP8L", 12) && length >= 25 && b[20] == 0x2F) {
        const uint32_t bits = Le24(b + 21) | static_cast<uint32_t>(b[24]) << 24;
        size->width = static_cast<int>((bits & 0x3FFF) + 1);
        size->height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
        return HeaderSize::Read;
    }
    if (Has(b, length, "VP8 ", 12) && length >= 30 && Has(b, length, "\x9D\x01\x2A", 23)) {
        size->width = static_cast<int>(Le16(b + 26) & 0x3FFF);
        size->height = static_cast<int>(Le16(b + 28) & 0x3FFF);
        return size->width > 0 && size->height > 0 ? HeaderSize::Read : HeaderSize::Damaged;
    }
    return HeaderSize::Damaged;
}

}  // namespace

HeaderSize PictureHeaderSize(const void* data, size_t length, PictureSize* size)
{
    *size = PictureSize{};
    const auto* b = static_cast<const unsigned char*>(data);
    if (b == nullptr || length == 0) return HeaderSize::NotAPicture;
    if (Has(b, length, "\xFF\xD8\xFF")) return JpegSize(b, length, size);
    if (Has(b, length, "\x89PNG\r\n\x1A\n")) {
        if (!Has(b, length, "IHDR", 12) || length < 24) return HeaderSize::Damaged;
        const uint32_t width = Be32(b + 16);
        const uint32_t height = Be32(b + 20);
        // PNG allows sides up to 2^31 - 1; beyond an int they are refused all the same
        if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return HeaderSize::Damaged;
        *size = {static_cast<int>(width), static_cast<int>(height)};
        return HeaderSize::Read;
    }
    if (Has(b, length, "GIF87a") || Has(b, length, "GIF89a")) {
        // a screen of size 0 takes its first frame's size, which lies further in
        if (length < 10 || Le16(b + 6) == 0 || Le16(b + 8) == 0) return HeaderSize::Damaged;
        *size = {static_cast<int>(Le16(b + 6)), static_cast<int>(Le16(b + 8))};
        return HeaderSize::Read;
    }
    if (Has(b, length, "RIFF") && Has(b, length, "WEBP", 8)) return WebpSize(b, length, size);
    return LooksLikeSvgDocument(b, length) ? HeaderSize::DrawnToSize : HeaderSize::NotAPicture;
}
