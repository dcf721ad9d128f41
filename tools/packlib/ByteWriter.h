// Little-endian byte appender shared by the writers of tools/packlib: numbers
// and fixed-width NUL-padded text fields go onto the end of a byte vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v & 0xFFu);
        U8((v >> 8) & 0xFFu);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFFu);
        U16(v >> 16);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v)
    {
        uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        U32(u);
    }
    // width bytes: the text cut to width - 1 bytes, then NULs.
    void Text(const std::string& text, size_t width)
    {
        const size_t kept = text.size() < width ? text.size() : width - 1;
        bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept));
        bytes.insert(bytes.end(), width - kept, 0);
    }
    void Chars(const char* text, size_t count) { bytes.insert(bytes.end(), text, text + count); }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    // Overwrites four bytes already written at offset.
    void PatchU32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};
