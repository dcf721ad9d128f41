// Pictures written where a file name asks for them: PNG for ".png", JPEG for
// ".jpg" or ".jpeg" (in any case); any other name is refused before anything
// is drawn, with a message that says which names are taken.
#pragma once

#include <string>

enum class PictureFileFormat { Unknown, Png, Jpeg };

PictureFileFormat PictureFormatOfName(const std::string& path);
// "FILE must end in .png, .jpg or .jpeg" for a name no writer takes; empty otherwise.
std::string PictureNameProblem(const std::string& path);

// rgb: height rows of stride bytes, 3 bytes per pixel, top row first. Written
// to a temporary file beside path and renamed over it, so a failed write
// leaves the old file as it was.
bool WritePictureFile(const std::string& path, const unsigned char* rgb, int width, int height, int stride,
                      std::string* error);
