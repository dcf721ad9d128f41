// Picture decodes that no file can make hang Tarvo or take its memory: the
// decoder runs in a child process with an address-space limit and a deadline,
// and a quit signal (SIGTERM, SIGINT) ends it at once. The pixels come back
// in a memory file; the caller sees the same result as from DecodePicture.
#pragma once

#include "platform/PictureCodec.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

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

// A bounded decode started now and collected later: the child decodes while
// the caller goes on with other work, and the bytes may go as soon as it has
// started. The deadline runs from the start and holds in the child itself (a
// timer ends it), so a caller busy elsewhere cannot let a decode run on; one
// dropped unfinished is killed.
class PendingDecode {
public:
    PendingDecode() = default;
    ~PendingDecode();
    PendingDecode(const PendingDecode&) = delete;
    PendingDecode& operator=(const PendingDecode&) = delete;

    // False (and *error says why) when no decoder could be started.
    bool Start(const void* bytes, size_t length, const SizeWanted& wanted, const DecodeBounds& bounds,
               std::string* error);
    bool started() const { return pid_ > 0; }
    // Waits for the answer as DecodePictureBounded does; once only.
    DecodeEnd Finish(DecodedPicture* out, std::string* error);

private:
    pid_t pid_ = -1;
    int fd_ = -1;        // the child's word that its answer is written
    int answerFd_ = -1;  // the memory file the answer is written to
    DecodeBounds bounds_;
    std::chrono::steady_clock::time_point deadline_;
};

// Bounded decodes this process has started so far: what a loader decodes
// more than once shows here.
unsigned long BoundedDecodesStarted();
