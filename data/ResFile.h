// Reader of resource archives (magic "PAKF" at offset 0): a 24-byte header, a
// table of 28-byte lump entries, and the lumps. Same size check as car data
// files; no flags check.
#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <fstream>

struct RESFILE_HEADER {
    char magic[4];             // "PAKF"
    uint8_t reserved[8];
    uint32_t lumpCount;
    uint32_t sizeCheck;        // bitwise NOT of the file's length
    uint32_t lumpTableOffset;
};
constexpr int kResFileHeaderSize = 24;
constexpr int kResFileLumpSize = 28;

struct RESFILE_LUMP {
    uint32_t size;
    uint32_t offset;
    uint32_t type;       // 1 TGA, 3 JPEG, anything else is skipped
    uint32_t alphaMode;
    uint8_t reserved[12];
};

struct RESFILE {
    uint32_t fileSize = 0;
    std::ifstream stream;
    RESFILE_HEADER header{};
    RESFILE_LUMP* lumps = nullptr;  // lumpCount entries, owned

    RESFILE() = default;
    ~RESFILE();
    RESFILE(const RESFILE&) = delete;
    RESFILE& operator=(const RESFILE&) = delete;

    bool Open(const char* path);
    // The same with the reader's reason when it refuses the file.
    Failure OpenFile(const char* path);
    bool SeekLump(int index);
    // out: a new unsigned char[size] that the caller delete[]s; untouched on failure
    bool LoadData(int index, void** out);
    void Close();
};
