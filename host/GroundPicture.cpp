// Ground picture choice: the desktop's picture, a random folder picture, or
// the fallback picture Tarvo ships with.
#include "host/GroundPicture.h"

#include "image/Pics.h"
#include "image/Texture.h"
#include "scene/SSMain.h"

#include <cstdio>
#include <cstring>

std::string FallbackGroundPicture(const std::string& resourceFolder)
{
    std::string folder = resourceFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "backgrounds/default.jpg";
}

void LoadGroundPicture(const GroundPictureRequest& request, Texture* texture)
{
    const std::string fallback = FallbackGroundPicture(request.resourceFolder);
    if (!request.overridePath.empty()) {
        if (!loadPicFile(request.overridePath.c_str(), texture, request.detail))
            std::fprintf(stderr, "tarvo: %s is not a picture Tarvo can read; the ground stays plain\n",
                         request.overridePath.c_str());
        return;
    }
    if (request.bgType == 1) {
        std::string path;
        if (request.desktopPicture != nullptr) path = request.desktopPicture(request.desktopUser, request.screenNumber);
        if (path.size() > static_cast<size_t>(kPathSize - 1)) path.resize(kPathSize - 1);
        if (path.size() <= 4) path = fallback;  // no usable desktop picture
        loadPicFile(path.c_str(), texture, request.detail);  // a failed load leaves the ground plain
        return;
    }
    if (request.bgType == 2) {
        char folder[kPathSize] = {};
        std::strncpy(folder, request.bgPath.c_str(), kPathSize - 1);
        if (!LoadPicture(folder, texture, request.detail)) loadPicFile(fallback.c_str(), texture, 0);
    }
}
