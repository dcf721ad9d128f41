// The picture decoder and encoders: JPEG, PNG, GIF (first frame), WebP and SVG
// recognised by their content, decoded from a file or from memory into 8-bit
// RGB or RGBA rows, top row first; PNG files written atomically and JPEG bytes
// encoded from RGB rows. Damaged data gives false and a reason, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct DecodedPicture {
    std::vector<unsigned char> pixels;  // height rows of stride bytes, top row first
    int width = 0;                      // size of the pixels: smaller than the picture's own
    int height = 0;                     // after a scaled JPEG decode, the requested size of an SVG
    int stride = 0;                     // bytes per row
    int bitsPerPixel = 0;               // 24: R, G, B; 32: R, G, B, A (not premultiplied); 16: RowForm
    PictureSize own;                    // the picture's own size in pixels
};

// How the decoder hands its rows out. Channels8: 8 bits a channel, top row
// first. Rgb565BottomUp: an opaque picture as 16-bit words of 5 bits red (the
// high bits), 6 green and 5 blue in the machine's byte order, bottom row
// first, the rows an OpenGL texture of 2 bytes a texel takes as they are; a
// picture with alpha keeps its 32-bit rows.
enum class RowForm : int32_t { Channels8, Rgb565BottomUp };

// 24-bit rows packed as Rgb565BottomUp, in their own block, with an ordered
// dither of the rounding, so that a smooth gradient shows no bands of a
// 5-bit step; other pictures stay as they are.
void PackRgb565BottomUp(DecodedPicture* picture);

// The smallest size the caller will use a picture at, as a rule of the
// picture's own size; 0 x 0 (the default rule) asks for its own size. JPEG
// then decodes at the smallest scale still at least that large, and SVG is
// rasterised at exactly that size. Plain values rather than a function: a
// decoder in another process applies it.
struct SizeWanted {
    enum class Rule {
        Own,      // the picture's own size
        Exactly,  // size, whatever the picture's own
        AtMost,   // the own size, each side cut to size's
        Texture,  // each side as a texture of the given detail takes it (PictureTextureSide)
        PixelsAtMost,  // the own size, or scaled down keeping its shape to at most pixels
        Halved,        // the own size halved up to halvings times, the shorter side never below shortest
    };
    Rule rule = Rule::Own;
    PictureSize size;
    int detail = 0;
    unsigned largest = 0;  // Texture: the largest texture side the context takes
    long long pixels = 0;
    int halvings = 0;  // Halved
    int shortest = 0;

    SizeWanted() = default;
    SizeWanted(std::nullptr_t) {}  // no rule: the picture's own size
    static SizeWanted Exactly(PictureSize size) { return Made(Rule::Exactly, size, 0, 0); }
    static SizeWanted AtMost(PictureSize size) { return Made(Rule::AtMost, size, 0, 0); }
    static SizeWanted Texture(int detail, unsigned largest) { return Made(Rule::Texture, {}, detail, largest); }
    static SizeWanted PixelsAtMost(long long pixels) { return Made(Rule::PixelsAtMost, {}, 0, 0, pixels); }
    static SizeWanted Halved(int halvings, int shortest)
    {
        SizeWanted wanted = Made(Rule::Halved, {}, 0, 0);
        wanted.halvings = halvings;
        wanted.shortest = shortest;
        return wanted;
    }
    PictureSize For(PictureSize own) const;

private:
    static SizeWanted Made(Rule rule, PictureSize size, int detail, unsigned largest, long long pixels = 0)
    {
        SizeWanted wanted;
        wanted.rule = rule;
        wanted.size = size;
        wanted.detail = detail;
        wanted.largest = largest;
        wanted.pixels = pixels;
        return wanted;
    }
};

// The texture side for a picture side at a detail: 512 at detail 0, 1024 at
// detail 1, else the power of two nearest the side, at most maxSize.
unsigned PictureTextureSide(unsigned side, int detail, unsigned maxSize);

bool DecodePicture(const void* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                   std::string* error, RowForm form = RowForm::Channels8);

enum class HeaderSize {
    Read,         // *size is the picture's own size as its header declares it
    DrawnToSize,  // an SVG document: it has the size it is drawn at
    Damaged,      // a format the decoder reads, but no size can be read from its header
    NotAPicture,  // no format the decoder reads
};
// The size a picture declares, read from its header alone: what a decode of
// it at its own size would allocate, judged before any decoder runs.
HeaderSize PictureHeaderSize(const void* bytes, size_t length, PictureSize* size);
// True when the bytes open as an SVG document (the decoder's own test).
bool LooksLikeSvgDocument(const unsigned char* bytes, size_t length);
bool DecodePictureFile(const char* path, const SizeWanted& wanted, DecodedPicture* out, std::string* error);
// The whole of a picture file, a regular file only (of at most 1 GiB); *error
// starts with the path.
bool ReadPictureFile(const char* path, std::vector<unsigned char>* bytes, std::string* error);

// True when the name ends, in any case, in an extension of a format the
// decoder reads (".jpg", ".jpeg", ".png", ".gif", ".webp", ".svg", ...) and is
// longer than it. Folders of pictures are scanned by name; the decoder itself
// goes by content.
bool IsPictureFileName(const char* name);

// pixels: height rows of stride bytes, top row first, 24 or 32 bits per pixel.
// Writes to a temporary file beside path and renames it over path.
bool WritePngFile(const std::string& path, const unsigned char* pixels, int width, int height, int stride,
                  int bitsPerPixel, std::string* error);

// The same PNG encoding into memory.
bool EncodePng(const unsigned char* pixels, int width, int height, int stride, int bitsPerPixel,
               std::vector<unsigned char>* out, std::string* error);

// rgb: height rows of stride bytes, 3 bytes per pixel, top row first. quality 1 to 100.
bool EncodeJpeg(const unsigned char* rgb, int width, int height, int stride, int quality,
                std::vector<unsigned char>* out, std::string* error);
