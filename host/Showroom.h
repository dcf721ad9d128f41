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
