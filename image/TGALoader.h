// TGA decoder: true-colour images of type 2 (raw) and type 10 (run-length
// encoded), 24 or 32 bits, into a Texture's pixels in R, G, B(, A) order.
// The Load functions show an alert on every failure and return false;
// DecodeTGA hands the same reason back instead. No pixels are left behind.
#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <cstdio>
#include <istream>

struct Texture;

// The 12 signature bytes last read.
struct TGAHeader {
    unsigned char header[12];
};

// The 6 info bytes last read and what follows from them.
struct TGA {
    unsigned char header[6];
    uint32_t bytesPerPixel;
    uint32_t imageSize;
    uint32_t height;
    uint32_t width;
    uint32_t bpp;
};

// Decoder scratch, one per thread (the settings window's workers decode
// paints while its own thread loads car types): not reentrant on a thread.
extern thread_local TGAHeader tgaheader;
extern thread_local TGA tga;
extern const unsigned char uTGAcompare[12];  // image type 2
extern const unsigned char cTGAcompare[12];  // image type 10

// Reads one image at the stream's position and leaves the stream just after it.
bool LoadTGA2(Texture* t, std::istream* stream);
// The same without an alert: the decoder's reason comes back ("Invalid
// texture information"), for a caller that says it where it belongs.
Failure DecodeTGA(Texture* t, std::istream* stream);
bool LoadUncompressedTGA2(Texture* t, std::istream* stream);
bool LoadCompressedTGA2(Texture* t, std::istream* stream);

// The same from a file named by path; the file is closed before returning.
bool LoadTGA(Texture* t, const char* path);
bool LoadUncompressedTGA(Texture* t, FILE* file);
bool LoadCompressedTGA(Texture* t, FILE* file);
