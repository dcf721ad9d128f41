// Paint pictures in any form a user has, turned into the form the car loader
// reads: TGA files of every kind the format defines (colour-mapped, true
// colour and grey, 8 to 32 bits, raw or run-length, with an ID field, either
// origin) and every picture the platform decodes (PNG, WebP, GIF...) become
// the loader's plain 24- or 32-bit TGA, bottom row first so that it shows
// upright; a JPEG stays the JPEG it is, which the loader reads as it stands.
#pragma once

#include "data/CarCheck.h"
#include "platform/PictureCodec.h"
#include "tools/packlib/ArchiveWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest side of a paint tarvo-pack writes, the largest the car check
// allows (16 bits of TGA size would allow 65535): larger pictures are
// refused, or scaled down where the importer resamples them anyway.
constexpr int kMaxPaintSide = 4096;
static_assert(static_cast<uint64_t>(kMaxPaintSide) * kMaxPaintSide <= kMaxPaintPixels, "a paint tarvo-pack writes passes the car check");

// Any TGA into R, G, B(, A) rows, top row first, as DecodePicture gives them;
// false with the reason for a damaged or unknown kind.
bool DecodeTga(const uint8_t* bytes, size_t size, DecodedPicture* out, std::string* error);

// A picture of any of the forms above, recognised by its content, at its own
// size (a TGA up to kMaxPaintSide a side).
bool DecodePaintPicture(const uint8_t* bytes, size_t size, DecodedPicture* out, std::string* error);

// True when the bytes are already a TGA the loader reads and shows upright.
bool IsLoaderTga(const uint8_t* bytes, size_t size);

// The paint lump for a picture file's bytes: a loader TGA or a JPEG kept as
// they are (TGA type 1, JPEG type 3), anything else decoded and written as a
// run-length TGA. what says what was done, for the user ("kept", "converted
// from a top-left TGA"); false with the reason when it cannot be read.
bool PaintLump(const std::vector<uint8_t>& bytes, LumpOut* lump, std::string* what, std::string* error);
