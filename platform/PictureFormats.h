// Inside the picture decoder: one decode function per format, chosen by
// DecodePicture from the data's first bytes, and the limits they share.
#pragma once

#include "platform/PictureCodec.h"

#include <cstdint>

// Decoded rows are refused beyond this many pixels (a damaged or hostile
// header must not ask for gigabytes); 2^27 pixels is 16384 x 8192. A larger
// JPEG still decodes when its reduced scale fits.
constexpr long long kMaxPicturePixels = 1LL << 27;
constexpr int kMaxPictureSide = 65535;
// The memory a decoder may ask for beyond its output rows (a JPEG's buffered
// coefficients); also what a bounded decode's child may add to its address space.
constexpr uint64_t kMaxDecoderBytes = uint64_t{1} << 30;

// True when a picture's own sides are positive and within kMaxPictureSide;
// sets *error otherwise.
bool PictureSidesAllowed(long long width, long long height, std::string* error);
// True when decoded rows of this size may be allocated (sides and pixel count);
// sets *error otherwise.
bool PictureSizeAllowed(long long width, long long height, std::string* error);

// Sets out's size fields and allocates its rows.
bool AllocatePicture(int width, int height, int bitsPerPixel, DecodedPicture* out, std::string* error);

bool DecodeJpeg(const unsigned char* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                std::string* error);
bool DecodePng(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error);
bool DecodeGif(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error);
bool DecodeWebp(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error);
bool DecodeSvg(const unsigned char* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
               std::string* error);
// Opens librsvg and cairo ahead of an SVG decode (DecodeSvg opens them
// itself otherwise); false with the reason when they cannot be opened.
bool PrepareSvgDecoder(std::string* error);
