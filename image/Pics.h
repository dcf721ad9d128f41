// Picture files into textures: counting and choosing pictures in a folder,
// and loading one file resampled to a texture size chosen by the detail.
#pragma once

#include <cstdint>

struct Texture;

// Entries of folder whose name is longer than extension and ends with it
// (case-sensitive); 0 when the folder cannot be opened.
int CountFiles(const char* folder, const char* extension);
// Copies the name (not the path) of the n-th such entry, from 0 in directory
// order; nameOut holds at least 256 bytes.
bool FindNthFile(const char* folder, char* nameOut, const char* extension, int n);
// A random ".jpg", ".gif" or ".png" of the folder, every one equally likely.
bool ChooseRandomImageFile(const char* folder, char* nameOut);
bool LoadPicture(const char* folder, Texture* t, int detail);
// Uploads the picture at path resampled to the texture size of detail; width
// and height then hold the picture's own size.
bool loadPicFile(const char* path, Texture* t, int detail);

// One side of the texture for a picture side: 512 for detail 0, 1024 for 1,
// else the nearest power of two on a logarithmic scale, at most maxSize.
uint32_t PictureTextureSide(uint32_t side, int detail, uint32_t maxSize);
