// Opening outside files only when they are regular files: a FIFO, a device or
// a folder under a picture's, a car file's or the settings file's name must
// neither block Tarvo nor be read as data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A read-only descriptor of path, or -1 with *why ("is a folder", "is not a
// regular file (a FIFO)", or the system's reason). The name is looked at before
// it is opened, it is opened without blocking, and the open file is looked at
// again, so a FIFO put in its place meanwhile is refused too.
int OpenRegularFile(const char* path, std::string* why);

// True when path names a regular file (after links); *why says what it is
// otherwise. For readers that open the file themselves.
bool IsRegularFile(const char* path, std::string* why);

// Reads a whole regular file of at most maxBytes; false with *why otherwise.
bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<unsigned char>* out, std::string* why);
