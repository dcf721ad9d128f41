// Headless contact sheet of car types: every valid ".car" file of the given
// folders, each in each of its paints, lit, seen from three-quarters with the
// front wheels steered and labelled with its display name, written as a PNG or JPEG.
#pragma once

#include <string>
#include <vector>

// folders may end in "/" or not. False with a one-line reason in error.
bool RenderShowroom(const std::vector<std::string>& carFolders, const std::string& outPng, int width,
                    int height, std::string* error);

// The same sheet for one car data file (tarvo-pack preview).
bool RenderCarPreview(const std::string& carFile, const std::string& outPng, int width, int height,
                      std::string* error);

// One car type in its first paint, posed and lit as in the sheet, drawn into
// the lower-left corner of the current context's buffer and read back as
// height rows of width RGB pixels, top row first. Every piece of OpenGL state
// is put back as it was, so that it can run between the frames of a scene.
// paints receives the type's number of paints. False with a reason when the
// type does not load. Reads the file too (ReadThumbnailCar, then
// DrawThumbnailCar below).
bool DrawCarThumbnail(const std::string& carFile, int width, int height, std::vector<unsigned char>* rgb,
                      int* paints, std::string* error);

struct ThumbnailCar;
// The same for a car type read beforehand (ReadThumbnailCar), whose paint's
// pixels it takes: what is left is the GL work, the upload, the model's
// lists, the draw and the read-back. False with a reason when the model
// cannot be set up.
bool DrawThumbnailCar(ThumbnailCar* car, int width, int height, std::vector<unsigned char>* rgb,
                      std::string* error);
