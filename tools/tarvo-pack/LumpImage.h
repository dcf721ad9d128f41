// Decoding one image lump of an open archive with Tarvo's own decoders: TGA
// straight from the archive's stream, JPEG (or any picture the platform
// decodes) from the lump's bytes. The decoders' alerts become the reason.
#pragma once

#include <cstdint>
#include <string>

struct DATAFILE;
struct RESFILE;
struct Texture;

struct LumpImageInfo {
    int width = 0;
    int height = 0;
    int bpp = 0;
};

// Decodes lump index of kind type (1 TGA, 3 JPEG) and keeps only its size;
// false with the decoder's message.
bool DecodeLumpImage(DATAFILE* reader, int index, uint32_t type, LumpImageInfo* info, std::string* why);
bool DecodeLumpImage(RESFILE* reader, int index, uint32_t type, LumpImageInfo* info, std::string* why);

// Decodes and uploads lump index as Tarvo does (TGA: LoadTGA2 then
// BuildTexture with alphaMode; JPEG: BuildJPGTexture). Needs a current
// OpenGL context; false with the decoder's message.
bool LoadLumpTexture(DATAFILE* reader, int index, Texture* texture, std::string* why);
bool LoadLumpTexture(RESFILE* reader, int index, Texture* texture, std::string* why);
