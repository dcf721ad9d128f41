// Canvases into archive lumps, JPEG files and inspection copies: 32-bit TGA
// lumps (rows as the TGA reader hands them to OpenGL), JPEG lumps and files
// through the platform's encoder, and PNG copies for a look at the results.
#pragma once

#include "tools/resgen/Canvas.h"
#include "tools/packlib/ArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// A TGA lump with alpha whose picture shows upright on a quad with texture
// coordinate t running up: the reader keeps the file's row order, so the
// bottom row goes first.
LumpOut TgaLump(const Canvas& canvas);

// JPEG bytes of the opaque canvas, top row first (the JPEG texture loader
// turns the picture bottom-up itself, so it shows upright like a TGA lump).
bool EncodeJpegBytes(const Canvas& canvas, int quality, std::vector<uint8_t>* out, std::string* error);

// Writes the canvas as a PNG (top row first), for inspection only. A picture
// with alpha is shown over bands of white, sky blue, grey and black, the way
// it will be seen over a desktop.
bool WritePreviewPng(const std::string& path, const Canvas& canvas, bool withAlpha, std::string* error);
// The canvas as it is, alpha kept (an icon).
bool WriteRgbaPng(const std::string& path, const Canvas& canvas, std::string* error);
