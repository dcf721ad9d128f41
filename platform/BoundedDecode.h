// Picture decodes that no file can make hang Tarvo or take its memory: the
// decoder runs in a process of its own with an address-space limit and a
// bound on its processor time, and a quit signal (SIGTERM, SIGINT) ends it at
// once. The pixels come back in a memory file; the caller sees the same
// result as from DecodePicture. A loaded machine only makes a decode take
// longer: the bound counts the decoder's own work, not the clock.
#pragma once

#include "platform/PictureCodec.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

struct DecodeBounds {
    double seconds = 5.0;                  // processor time the decode may take
    size_t memoryBytes = size_t{1} << 30;  // address space the decoder may add to what it maps
    // The wall-clock time a decoder may take at the most: only a decoder that
    // does not run at all (stopped, or starved on a machine far beyond busy)
    // meets it, since a running one meets its processor time first.
    double WallSeconds() const { return seconds * 12.0 > 60.0 ? seconds * 12.0 : 60.0; }
};

enum class DecodeEnd {
    Decoded,
    Failed,    // the data is not a picture that can be decoded (*error says why)
    TooSlow,   // the decoder used up its processor time, or never ran to its end in the wall-clock bound
    TooLarge,  // the decoder ran out of its memory
    Crashed,   // the decoder was ended by a signal of its own (a fault, an abort)
    Stopped,   // a quit signal arrived; the decoder was killed
};

DecodeEnd DecodePictureBounded(const void* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                               std::string* error, const DecodeBounds& bounds = DecodeBounds{},
                               RowForm form = RowForm::Channels8);
// Reads the file (a regular file only) and decodes it as above; *error starts
// with the path.
DecodeEnd DecodePictureFileBounded(const char* path, const SizeWanted& wanted, DecodedPicture* out,
                                   std::string* error, const DecodeBounds& bounds = DecodeBounds{});

// A bounded decode started now and collected later: the decoder works while
// the caller goes on with other work, and the bytes may go as soon as it has
// started. The bound holds in the decoder itself (a processor-time timer ends
// it), so a caller busy elsewhere cannot let a decode run on; one dropped
// unfinished is killed.
class PendingDecode {
public:
    PendingDecode() = default;
    ~PendingDecode();
    PendingDecode(const PendingDecode&) = delete;
    PendingDecode& operator=(const PendingDecode&) = delete;

    // False (and *error says why) when no decoder could be started.
    bool Start(const void* bytes, size_t length, const SizeWanted& wanted, const DecodeBounds& bounds,
               std::string* error, RowForm form = RowForm::Channels8);
    bool started() const { return channel_ >= 0; }
    // The decoder's process while it runs (for tests that stop it), else -1.
    pid_t decoder() const { return decoder_; }
    // Waits for the answer as DecodePictureBounded does; once only.
    DecodeEnd Finish(DecodedPicture* out, std::string* error);

private:
    void Close();

    int channel_ = -1;   // the decoder's messages; closing it kills the decoder
    int answerFd_ = -1;  // the memory file the answer is written to
    pid_t decoder_ = -1;
    bool answered_ = false;  // the answer came while Start waited for the decoder's start
    DecodeBounds bounds_;
    std::chrono::steady_clock::time_point deadline_;  // the wall-clock bound
};

// Bounded decodes this process has started so far: what a loader decodes
// more than once shows here.
unsigned long BoundedDecodesStarted();
