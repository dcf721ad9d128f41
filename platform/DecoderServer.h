// The process that picture decoders are started from. It is forked before
// main, while the program still has one thread, and it forks every decoder
// from its own single thread: a decoder forked straight from a program with
// threads (the sky's worker, Mesa's) may find a lock that another thread held
// at the fork (the allocator's, a library's) held for ever, and hang.
#pragma once

#include "platform/BoundedDecode.h"
#include "platform/PictureCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// What a decoder is asked to do: the picture is the first length bytes of
// its input file.
struct DecodeOrder {
    SizeWanted wanted;
    DecodeBounds bounds;
    uint64_t length = 0;
    RowForm form = RowForm::Channels8;
};

// What a decoder's channel carries, one message per packet: Started once the
// decoder runs, Answered once its answer is in the answer file, Ended with
// its wait status once it has ended (after Answered when it answered).
struct DecoderMessage {
    enum Kind : int32_t { Started = 1, Answered = 2, Ended = 3 };
    int32_t kind = 0;
    int32_t pid = 0;     // Started: the decoder's process
    int32_t status = 0;  // Ended: its wait status
};

// Starts a decoder reading the input memory file and writing its answer into
// the answer memory file; *channel is the caller's end of the decoder's
// channel (close-on-exec), and closing it kills the decoder. The two files
// stay the caller's. False, with *error, when no decoder could be started.
bool StartDecoder(const DecodeOrder& order, int input, int answer, int* channel, std::string* error);

// The decoder server's process (for tests that stop it), or -1.
pid_t DecoderServerProcess();

// The decoder's own work, run in the decoder process: decodes the order's
// picture from input into answer, says Answered on channel, and ends.
[[noreturn]] void RunDecoder(const DecodeOrder& order, int input, int answer, int channel);
