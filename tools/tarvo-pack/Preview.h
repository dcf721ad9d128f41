// Headless previews of an archive's model: one drawing function per kind of
// archive, sharing the camera, the lighting and the PNG output set up here.
#pragma once

#include "maths/NiftyMaths.h"

#include <string>

struct MS3D;

struct PreviewSize {
    int width = 640;
    int height = 480;
};

// Renders the model of file's lump 0 with its textures into a PNG; a car data
// file goes to the showroom's sheet, posed as Tarvo loads it, in every paint.
bool RenderPreview(const std::string& file, const std::string& png, PreviewSize size, std::string* error);

// The kinds. Each runs with a current OpenGL context of the given size and
// leaves the finished picture in the colour buffer.
bool DrawArchivePreview(const std::string& path, PreviewSize size, std::string* error);

// Shared by the kinds.
struct ModelBox {
    VECTOR3D min;
    VECTOR3D max;
};
ModelBox BoxOfModel(const MS3D& model);
// The eye of the scene is at the origin: a model whose box holds it, like
// the sky, surrounds the viewer.
bool BoxHoldsEye(const ModelBox& box);
// Clears the frame and sets a sky-blue background, depth testing and white
// modulated texturing.
void BeginPreviewFrame(PreviewSize size);
// A three-quarter view from in front, to the right and above, the whole box
// in the frame, lit by a light over the viewer's shoulder.
void LookFromOutside(const ModelBox& box, PreviewSize size);
// From the origin looking at the horizon, unlit, as the scene sees its sky.
void LookFromInside(const ModelBox& box, PreviewSize size);
