// Chooses and loads the ground picture for ground sources 1 (the desktop's own
// picture of the view's screen) and 2 (a random picture from a folder), with
// Tarvo's own fallback picture; or a picture named on the command line.
#pragma once

#include <string>

struct StartedPicture;
struct Texture;

struct GroundPictureRequest {
    int bgType = 1;
    int detail = 0;                 // 0 in the preview, else the stored detail
    std::string bgPath;             // folder for source 2, or the one picture to use
    std::string resourceFolder;     // holds backgrounds/default.jpg
    std::string overridePath;       // --background FILE, used instead of the source
    int screenNumber = 0;
    std::string (*desktopPicture)(void* user, int screenNumber) = nullptr;
    void* desktopUser = nullptr;
    // The file GroundPictureFile chose for this request, when it was asked
    // already: the desktop is not asked twice.
    std::string chosenFile;
    StartedPicture* started = nullptr;  // its decode, when already started
};

// The one file the request names, for the override and the desktop's picture
// (with the fallback when the desktop has none); "" for a random pick, which
// draws when the scene is made.
std::string GroundPictureFile(const GroundPictureRequest& request);

std::string FallbackGroundPicture(const std::string& resourceFolder);

// Leaves texture->texID 0 (an untextured ground) when nothing could be loaded.
void LoadGroundPicture(const GroundPictureRequest& request, Texture* texture);
