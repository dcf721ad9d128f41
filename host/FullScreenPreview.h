// "Preview full screen": the screen saver full screen as the window's controls
// say, before anything is saved. The controls are written to a settings file
// of the run's own, in a private folder that the run reads instead of the
// user's (XDG_CONFIG_HOME), and the folder goes when the run ends.
#pragma once

#include <string>

struct SettingsSheet;

struct FullScreenPreview {
    int pid = -1;        // the running preview, -1 for none
    std::string folder;  // its settings folder, "" when there is none
};

// Starts program --fullscreen over the sheet's controls; false with *error
// when the controls hold a value outside its range or nothing could start.
bool StartFullScreenPreview(FullScreenPreview* preview, SettingsSheet* sheet, const std::string& program,
                            std::string* error);
// Between frames: true while the preview runs; once it has ended (a key, a
// click or the pointer moved) its folder is removed.
bool FullScreenPreviewRunning(FullScreenPreview* preview);
// Ends a preview still running (the window closes) and removes its folder.
void EndFullScreenPreview(FullScreenPreview* preview);
