// Whole-file writes that never leave half a file: the bytes go to a temporary
// file beside the target, are flushed to disk, and the temporary is renamed
// over the target. On failure the old file is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The file gets mode 0644. False with a one-line reason naming the path.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
