// Reading an archive's header and lump table for listing, whichever of the two
// formats it is, and checking a file the way Tarvo's loaders would.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class ArchiveKind { Unknown, Resource, Car };

struct LumpEntry {
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t type = 0;
    uint32_t alphaMode = 0;
};

// The header and table as stored, without judging them.
struct ArchiveInfo {
    ArchiveKind kind = ArchiveKind::Unknown;
    uint64_t fileSize = 0;
    bool headerComplete = false;
    std::string name;  // car files only
    uint32_t flags = 0;
    uint32_t lumpCount = 0;
    uint32_t sizeCheck = 0;
    uint32_t lumpTableOffset = 0;
    uint32_t scale = 0;
    int32_t maxThrottle = 0;
    uint8_t steerSpeed = 0;
    uint8_t maxSteer = 0;
    int32_t mass = 0;
    std::vector<LumpEntry> lumps;  // the entries that lie inside the file
};

// False with a reason when the file cannot be read at all.
bool ReadArchiveInfo(const std::string& path, ArchiveInfo* info, std::string* error);

// Writes the header and the lump table; false when the file cannot be read.
bool ListArchive(const std::string& path, std::ostream& out, std::string* error);

// Checks the file as Tarvo would load it and writes what it found, one line
// per lump. True when Tarvo would accept it; otherwise *reason says why not.
bool VerifyArchive(const std::string& path, std::ostream& out, std::string* reason);

// The archive's kind by its magic, for callers that dispatch on it.
ArchiveKind DetectKind(const std::string& path);
