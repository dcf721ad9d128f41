// Preview of a car data file: the body model of lump 0 in its rest pose,
// wearing the first paint, from a three-quarter view.
#include "tools/tarvo-pack/Preview.h"

#include "data/CarFile.h"
#include "data/MilkshapeModel.h"
#include "image/Texture.h"
#include "tools/tarvo-pack/LumpImage.h"

#include <GL/gl.h>

bool DrawCarPreview(const std::string& path, PreviewSize size, std::string* error)
{
    DATAFILE reader;
    if (!reader.Open(path.c_str())) {
        *error = path + ": Tarvo's reader refuses the car data file (see tarvo-pack verify)";
        return false;
    }
    MS3D model;
    if (reader.header.lumpCount < 2 || !reader.SeekLump(0) || !model.LoadFromFStream(&reader.stream)) {
        *error = path + ": no readable model in lump 0 with a paint after it";
        return false;
    }
    Texture paint;
    std::string why;
    if (!LoadLumpTexture(&reader, 1, &paint, &why)) {
        *error = path + ": lump 1: " + why;
        return false;
    }
    BeginPreviewFrame(size);
    LookFromOutside(BoxOfModel(model), size);
    glBindTexture(GL_TEXTURE_2D, paint.texID);  // a car wears one paint on all of its model
    model.Render();
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}
