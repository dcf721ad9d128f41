// Reader of car data files (".car", magic "CARS" at offset 40): a 100-byte
// header, a table of 16-byte lump entries, and the lumps. Opening validates the
// magic, the whole-file size check and flags bit 0, and reads the lump table.
#pragma once

#include "platform/Failure.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

struct CARFILE_HEADER {
    char name[40];             // display name, NUL-terminated within the 40 bytes
    char magic[4];             // "CARS"
    uint8_t reserved0[4];
    uint32_t flags;            // bit 0 must be 0; bits 2 and 3 are car-behaviour flags
    uint32_t lumpCount;
    uint32_t sizeCheck;        // bitwise NOT of the file's length
    uint32_t lumpTableOffset;
    uint32_t scale;            // model scale in percent
    int32_t maxThrottle;
    uint8_t steerSpeed;
    uint8_t maxSteer;
    uint8_t reserved1[2];
    int32_t mass;
    uint8_t reserved2[20];
};
constexpr int kCarFileHeaderSize = 100;
constexpr int kCarFileLumpSize = 16;

struct CARFILE_LUMP {
    uint32_t size;
    uint32_t offset;
    uint32_t type;       // 1 TGA, 3 JPEG
    uint32_t alphaMode;
};

// The 100-byte header and one 16-byte lump entry, from their bytes.
void DecodeCarFileHeader(const unsigned char* bytes, CARFILE_HEADER* header);
void DecodeCarFileLump(const unsigned char* bytes, CARFILE_LUMP* lump);

// The container of a whole file in memory as Open judges one on disk, with
// the first rule it breaks ("size check ... does not match ..."); the header
// is decoded into *header once it is there.
Failure JudgeCarFile(const unsigned char* bytes, size_t size, CARFILE_HEADER* header);
extern const char* const kCarFileTooLarge;

struct DATAFILE {
    uint32_t fileSize = 0;
    std::ifstream stream;
    CARFILE_HEADER header{};
    CARFILE_LUMP* lumps = nullptr;  // lumpCount entries, owned

    DATAFILE() = default;
    ~DATAFILE();
    DATAFILE(const DATAFILE&) = delete;
    DATAFILE& operator=(const DATAFILE&) = delete;

    bool Open(const char* path);
    // The same with the reader's reason when it refuses the file.
    Failure OpenFile(const char* path);
    bool SeekLump(int index);
    // out: a new unsigned char[size] that the caller delete[]s; untouched on failure
    bool LoadData(int index, void** out);
    void Close();
};
