// Canvases into archive lumps and inspection files: TGA lumps (with or without
// alpha, rows as the TGA reader hands them to OpenGL) and PNG copies for a
// look at the results.
#pragma once

#include "tools/resgen/Canvas.h"
#include "tools/packlib/ArchiveWriter.h"

#include <string>

// A TGA lump whose picture shows upright on a quad with texture coordinate t
// running up: the reader keeps the file's row order, so the bottom row goes first.
LumpOut TgaLump(const Canvas& canvas, bool withAlpha);

// Writes the canvas as a PNG (top row first), for inspection only. A picture
// with alpha is shown over bands of white, sky blue, grey and black, the way
// it will be seen over a desktop.
bool WritePreviewPng(const std::string& path, const Canvas& canvas, bool withAlpha, std::string* error);
