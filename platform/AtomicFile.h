// Whole-file writes that never leave half a file: the bytes go to a temporary
// file beside the target, are flushed to disk, and the temporary is renamed
// over the target. On failure the old file is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Temporary files are named "<target>.tarvo-tmp-<pid>-XXXXXX", so that one
// left by a process that died can be told from one being written.
// The file gets mode 0644. False with a one-line reason naming the path.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// ".tarvo-<kind>-<pid>-": what this process puts in the names of its
// temporary files of that kind ("tmp" for the writes above).
std::string TemporaryTag(const char* kind);
// Removes the temporary files in folder that a process no longer running
// left behind (killed mid-write, or the machine went down): every name that
// holds ".tarvo-tmp-<pid>-" or ".tarvo-new-<pid>-" for a pid that is gone.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);
