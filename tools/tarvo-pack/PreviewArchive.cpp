// Preview of a resource archive's model (the sky archive): lump 0 drawn with
// lumps 1.. as its materials' textures, loaded as the world loads its sky,
// seen from within when it surrounds the eye, else from outside.
#include "tools/tarvo-pack/Preview.h"

#include "data/MilkshapeModel.h"
#include "data/ResourceTextures.h"
#include "image/Texture.h"

#include <GL/gl.h>

#include <memory>

bool DrawArchivePreview(const std::string& path, PreviewSize size, std::string* error)
{
    MS3D model;
    Texture* loaded = nullptr;
    int count = 0;
    const bool ok = LoadModel(path.c_str(), &model, &loaded, &count);
    const std::unique_ptr<Texture[]> textures(loaded);  // the caller's, after a failure too
    if (!ok) {
        *error = path + ": Tarvo cannot load a model and its textures from it (tarvo-pack verify says why)";
        return false;
    }
    const ModelBox box = BoxOfModel(model);
    BeginPreviewFrame(size);
    if (BoxHoldsEye(box)) LookFromInside(box, size);
    else LookFromOutside(box, size);
    model.Render(textures.get(), count);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}
