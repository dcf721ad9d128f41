// A car type read for its thumbnail without OpenGL, so that the settings
// window's workers can do it off the frame: the file checked as the loader
// checks it, its model read and set up, its first paint decoded but not
// uploaded. What is left for the window's context is DrawThumbnailCar.
#pragma once

#include "data/CarFile.h"
#include "data/MilkshapeModel.h"
#include "image/Texture.h"

#include <memory>
#include <string>

struct ThumbnailCar {
    CARFILE_HEADER header{};
    std::unique_ptr<MS3D> model;  // scaled as the showroom draws it, skeleton set up
    Texture paint;                // the first paint's pixels; no texture name yet
    bool paintIsTga = false;      // uploaded with its alpha mode, as the loader does
    int alphaMode = 0;
    int paints = 0;
};

// Any thread; GL-free, so a car dropped unfinished may be destroyed anywhere.
// False with a reason ("path: why") when the car type does not load.
bool ReadThumbnailCar(const std::string& carFile, ThumbnailCar* car, std::string* error);
