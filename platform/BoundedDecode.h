// Picture decodes that no file can make hang Tarvo or take its memory: the
// decoder runs in a child process with an address-space limit and a deadline,
// and a quit signal (SIGTERM, SIGINT) ends it at once. The pixels come back
// through a pipe; the caller sees the same result as from DecodePicture.
#pragma once

#include "platform/PictureCodec.h"

#include <cstddef>
#include <string>

struct DecodeBounds {
    double seconds = 5.0;           // wall-clock time the decode may take
    size_t memoryBytes = size_t{1} << 30;  // address space the decoder may add to what the process maps
};

enum class DecodeEnd {
    Decoded,
    Failed,    // the data is not a picture that can be decoded (*error says why)
    TooSlow,   // the deadline passed; the decoder was killed
    TooLarge,  // the decoder ran out of its memory
    Stopped,   // a quit signal arrived; the decoder was killed
};

DecodeEnd DecodePictureBounded(const void* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                               std::string* error, const DecodeBounds& bounds = DecodeBounds{});
// Reads the file (a regular file only) and decodes it as above; *error starts
// with the path.
DecodeEnd DecodePictureFileBounded(const char* path, const SizeWanted& wanted, DecodedPicture* out,
                                   std::string* error, const DecodeBounds& bounds = DecodeBounds{});

// Bounded decodes this process has started so far: what a loader decodes
// more than once shows here.
unsigned long BoundedDecodesStarted();
