// Picture files into textures: finding and choosing pictures in a folder tree,
// and loading one file resampled to a texture size chosen by the detail.
#pragma once

#include "platform/BoundedDecode.h"

#include <cstdint>
#include <string>
#include <vector>

struct Texture;

// How far a picture folder is scanned: its subfolders this many levels deep,
// and no more than this many directory entries in all (a folder such as / or
// a home folder must not keep the scan going for long).
constexpr int kPictureFolderDepth = 3;
constexpr int kPictureScanEntries = 20000;

// Every picture of the folder and of its subfolders (not hidden ones), by
// name as IsPictureFileName has it, as paths relative to the folder in the
// order the directories give them. A symbolic link counts only when it leads
// to a file inside the folder; linked folders are not entered, so a link can
// neither lead the scan out of the folder nor round in a loop. Empty when the
// folder cannot be read.
std::vector<std::string> ListPictureFiles(const char* folder);
// The number of pictures ListPictureFiles finds: what the random choice draws from.
int CountPictureFiles(const char* folder);
// A random picture of the folder, every one equally likely (one draw of
// rand()); its path relative to the folder goes to nameOut, which holds kPathSize bytes.
bool ChooseRandomImageFile(const char* folder, char* nameOut);
bool LoadPicture(const char* folder, Texture* t, int detail, std::string* boundHit = nullptr);
// Uploads the picture at path resampled to the texture size of detail; width
// and height then hold the picture's own size.
// The decode is bounded in time and memory; when a bound ended it (rather
// than the data being no picture or a quit signal), *boundHit says so in a
// line naming the file.
bool loadPicFile(const char* path, Texture* t, int detail, std::string* boundHit = nullptr);

// A picture file whose decode was started before it is loaded, so that it
// decodes while the rest of the start goes on.
struct StartedPicture {
    std::string path;
    int detail = 0;
    PendingDecode decode;
};
// Reads path and starts its decode for the texture size of detail (the
// current context gives the largest size); false when it did not start.
bool StartPicFile(const char* path, int detail, StartedPicture* out);
// loadPicFile, taking the decode started for the same path and detail.
bool loadPicFile(const char* path, Texture* t, int detail, std::string* boundHit, StartedPicture* started);

