// Ground picture choice: the desktop's picture, a random folder picture, or
// the fallback picture Tarvo ships with.
#include "host/GroundPicture.h"

#include "image/Pics.h"
#include "image/Texture.h"
#include "platform/RegularFile.h"
#include "platform/Report.h"
#include "platform/Signals.h"
#include "scene/SSMain.h"

#include <cstdio>
#include <cstring>

std::string FallbackGroundPicture(const std::string& resourceFolder)
{
    std::string folder = resourceFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "backgrounds/default.jpg";
}

std::string GroundPictureFile(const GroundPictureRequest& request)
{
    if (!request.overridePath.empty()) return request.overridePath;
    if (request.bgType != 1) return "";
    std::string path;
    if (request.desktopPicture != nullptr) path = request.desktopPicture(request.desktopUser, request.screenNumber);
    if (path.size() > static_cast<size_t>(kPathSize - 1)) path.resize(kPathSize - 1);
    if (path.size() <= 4) path = FallbackGroundPicture(request.resourceFolder);  // no usable desktop picture
    return path;
}

void LoadGroundPicture(const GroundPictureRequest& request, Texture* texture)
{
    const std::string fallback = FallbackGroundPicture(request.resourceFolder);
    // a picture whose decode ran out of time or memory falls back as an
    // undecodable one does, with one line saying which bound it hit
    std::string boundHit;
    // a decode that a quit signal ended says nothing of the picture
    const auto said = [&](bool loaded) {
        if (!boundHit.empty() && !QuitRequested())
            Say(boundHit + "; the picture is not used");
        return loaded;
    };
    const auto unreadable = [&](const std::string& path) {
        if (boundHit.empty() && !QuitRequested())
            Say(path + " is not a picture Tarvo can read; the ground stays plain");
    };
    const auto load = [&](const char* path, int detail) {
        return said(loadPicFile(path, texture, detail, &boundHit, request.started));
    };
    if (!request.overridePath.empty()) {
        if (!load(request.overridePath.c_str(), request.detail)) unreadable(request.overridePath);
        return;
    }
    if (request.bgType == 1) {
        const std::string path = request.chosenFile.empty() ? GroundPictureFile(request) : request.chosenFile;
        // a failed load leaves the ground plain
        if (!load(path.c_str(), request.detail)) unreadable(path);
        return;
    }
    if (request.bgType == 2 && IsRegularFile(request.bgPath.c_str(), nullptr)) {
        // a picture chosen where the folder goes (xscreensaver's Browse...
        // button returns a file) means that picture, every time
        if (!load(request.bgPath.c_str(), request.detail)) {
            boundHit.clear();
            load(fallback.c_str(), 0);
        }
        return;
    }
    if (request.bgType == 2) {
        char folder[kPathSize] = {};
        std::strncpy(folder, request.bgPath.c_str(), kPathSize - 1);
        if (!said(LoadPicture(folder, texture, request.detail, &boundHit))) {
            boundHit.clear();
            load(fallback.c_str(), 0);
        }
    }
}
