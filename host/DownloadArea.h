// The settings window's download area: the web host field, the check for
// downloads, the menu of car types to download, the download button, a
// progress bar with Cancel and the status line. Fetches run off the frame
// thread; their results are applied between frames, so the window stays
// responsive while a server stalls.
#pragma once

#include "host/DownloadCatalogue.h"
#include "platform/BackgroundJobs.h"
#include "platform/WebFetch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FocusWalk;
class SettingsStore;
struct SettingsSheet;

struct DownloadArea {
    enum class Transfer { None, Catalogue, Car };

    DownloadCatalogue catalogue;
    std::optional<std::string> webHostOverride;  // --web-host: shown instead of the stored "WebHost"
    char webHost[512] = {};
    bool started = false;
    FetchLimits catalogueLimits;
    FetchLimits carLimits;
    Transfer transfer = Transfer::None;
    uint64_t job = 0;
    std::shared_ptr<FetchProgress> progress;
    std::string carName;           // the entry being downloaded
    std::string carFolder;         // the sheet's car folder as last seen: where a download goes
    SettingsSheet* sheet = nullptr;  // set while completions are delivered
    std::string shownStatus;         // the status the panel last scrolled to
    // The catalogue entries' pictures, where the host has one beside the car
    // file (the same name, .png): fetched and decoded off the frame thread
    // after a check, made textures when the list is first drawn with them.
    struct Thumbnail {
        std::string name;                  // the entry's
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;   // until the texture is made
        uint32_t texture = 0;
    };
    std::vector<Thumbnail> thumbnails;
    uint64_t thumbnailRound = 0;     // a new check drops what an older one still fetches
    bool installedNow = false;       // a completion installed a car type
    std::unique_ptr<JobQueue> jobs;  // last, so that it goes first: no completion outlives the area

    DownloadArea();
    ~DownloadArea();
    DownloadArea(const DownloadArea&) = delete;
    DownloadArea& operator=(const DownloadArea&) = delete;
};

// Fills the web host field from the override or the sheet's stored host; the
// first draw does it when the caller has not.
void StartDownloadArea(DownloadArea* area, const SettingsSheet& sheet);

// The check button: starts fetching the catalogue. False when there is no web
// host or a transfer is running.
bool configureSheet_checkdownloads(DownloadArea* area);
// The download button: starts fetching the menu's item. False when it offers nothing.
bool configureSheet_download(DownloadArea* area, int item);
// Stops the running transfer; its result is never applied.
void CancelDownloadTransfer(DownloadArea* area);

// Applies finished fetches: a catalogue through the check's steps against the
// sheet's world, a car file through the installer into the sheet's car
// folder, after which the sheet's car list is built again. True when a car
// type was installed. Allocates nothing when nothing has finished.
bool DeliverDownloads(DownloadArea* area, SettingsSheet* sheet);

// The area with Dear ImGui, inside the caller's window, once per frame, and
// drawn only when visible (finished transfers are applied either way); store
// receives an edited "WebHost" (written by the window's Save); its controls
// take part in the window's Tab walk (walk may be null). True when a car type
// was installed this frame.
bool DrawDownloadArea(DownloadArea* area, SettingsSheet* sheet, SettingsStore* store, FocusWalk* walk,
                      bool visible = true);
