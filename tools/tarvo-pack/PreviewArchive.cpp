// Preview of a resource archive's model (the sky archive): lump 0 drawn with
// lumps 1.. as its materials' textures, seen from within when it surrounds
// the eye, else from outside.
#include "tools/tarvo-pack/Preview.h"

#include "data/MilkshapeModel.h"
#include "data/ResFile.h"
#include "image/Texture.h"
#include "tools/tarvo-pack/LumpImage.h"

#include <GL/gl.h>

#include <memory>

bool DrawArchivePreview(const std::string& path, PreviewSize size, std::string* error)
{
    RESFILE reader;
    if (!reader.Open(path.c_str())) {
        *error = path + ": Tarvo's reader refuses the archive (see tarvo-pack verify)";
        return false;
    }
    MS3D model;
    if (reader.header.lumpCount == 0 || !reader.SeekLump(0) || !model.LoadFromFStream(&reader.stream)) {
        *error = path + ": lump 0 is not a readable model";
        return false;
    }
    const int count = static_cast<int>(reader.header.lumpCount) - 1;
    const std::unique_ptr<Texture[]> textures(new Texture[count]);
    for (int i = 0; i < count; i++) {
        std::string why;
        if (!LoadLumpTexture(&reader, i + 1, &textures[i], &why)) {
            *error = path + ": lump " + std::to_string(i + 1) + ": " + why;
            return false;
        }
    }
    const ModelBox box = BoxOfModel(model);
    BeginPreviewFrame(size);
    if (BoxHoldsEye(box)) LookFromInside(box, size);
    else LookFromOutside(box, size);
    model.Render(textures.get(), count);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}
