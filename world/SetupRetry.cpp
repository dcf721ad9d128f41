// A world whose set-up could give no car a type (no car data file found, or
// none that loads) still shows the ground and the sky. It tells the user once
// and tries again only when a car folder changes or after a pause: tried on
// every frame, one bad paint printed its alert seventy times a second.
#include "data/CarData.h"
#include "platform/Alert.h"
#include "platform/Signals.h"
#include "world/MainClass.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {
constexpr float kRetryPause = 30.0f;       // seconds between attempts while nothing changes
constexpr float kFolderCheckPause = 1.0f;  // seconds between looks at the folders' times

// The folder's modification time in nanoseconds; 0 when it does not exist.
int64_t FolderTime(const char* folder)
{
    struct stat info = {};
    if (stat(folder, &info) != 0) return 0;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
}  // namespace

void MAINCLASS::NoteFolderTimes()
{
    folderTimes[0] = FolderTime(dataPath);
    folderTimes[1] = FolderTime(dataPath2);
}

void MAINCLASS::WaitForCarTypes()
{
    carTypesMissing = true;
    setupWait = kRetryPause;
    folderCheckWait = kFolderCheckPause;
    // a quit that cut the loads short says nothing of the car types
    if (toldNoCarTypes || QuitRequested()) return;
    toldNoCarTypes = true;
    const std::string text = std::string("no car type could be loaded from ") + dataPath + " or " + dataPath2 +
                             ": the ground and the sky are shown without cars until a car folder changes";
    ShowAlert("Car types", text.c_str());
}

void MAINCLASS::TellRefusals()
{
    // a paint whose decode a quit signal cut short says nothing of its file
    if (QuitRequested()) return;
    for (int e = 0; dataList != nullptr && e < numData; ++e) {
        const std::string& warning = dataList[e].warning;
        if (!warning.empty() && std::find(told.begin(), told.end(), warning) == told.end()) {
            told.push_back(warning);
            ShowAlert("Car type warning", warning.c_str());
        }
        const std::string& refusal = dataList[e].refusal;
        if (refusal.empty() || std::find(told.begin(), told.end(), refusal) != told.end()) continue;
        told.push_back(refusal);
        ShowAlert("Car type refused", refusal.c_str());
    }
}

bool MAINCLASS::SetupDue()
{
    if (!carTypesMissing) return false;
    if (setupWait <= 0.0f) return true;
    if (folderCheckWait > 0.0f) return false;
    folderCheckWait = kFolderCheckPause;
    return FolderTime(dataPath) != folderTimes[0] || FolderTime(dataPath2) != folderTimes[1];
}
