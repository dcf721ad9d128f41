// Tarvo's program: parses the command line and hands over to the host driver,
// the headless renderer, the showroom, the catalogue listing or the
// download catalogue.
#include "host/CommandLine.h"
#include "host/DownloadCommands.h"
#include "host/HostDriver.h"
#include "host/TarvoView.h"
#include "host/SettingsWindow.h"
#include "host/Showroom.h"
#include "host/StoredSettings.h"
#include "host/WorldReport.h"
#include "platform/Alert.h"
#include "platform/BackgroundJobs.h"
#include "platform/HeapTuning.h"
#include "platform/Paths.h"
#include "platform/Report.h"
#include "platform/SettingsStore.h"
#include "platform/ShaderCache.h"
#include "platform/Signals.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two car folders the world would scan, as the view would fill them.
void CarFolders(const Options& options, std::string* first, std::string* second, std::string* selection)
{
    SettingsStore store(SettingsFilePath());
    std::string warning;
    if (!store.Load(&warning)) Say(warning);
    *first = options.dataDir.empty() ? DefaultResourceFolder() : options.dataDir;
    if (first->back() != '/') *first += '/';
    const std::string stored = StoredPath(store, Setting::CarFolder);
    *second = stored.empty() ? UserCarFolder(true) : stored;
    if (!second->empty() && second->back() != '/') *second += '/';  // empty: no home, no car folder
    // a settings file of an older version is reset at the next start, selection included
    *selection = StoredVersionCurrent(store) ? StoredText(store, Setting::CarSelection) : "";
}

// "WebHost" as stored, unless --web-host replaces it for this run.
std::string WebHost(const Options& options)
{
    if (const auto& given = options.overrides.Text(Setting::WebHost)) return *given;
    SettingsStore store(SettingsFilePath());
    std::string warning;
    store.Load(&warning);  // CarFolders has reported a warning already
    return StoredText(store, Setting::WebHost);
}

// The run the mode asks for; returns its exit status.
int RunChosenMode(Options& options)
{
    switch (options.mode) {
    case RunMode::Render:
        return RunHeadless(options);
    case RunMode::Wallpaper:
        return RunWallpaper(options);
    case RunMode::Showroom: {
        std::string first, second, selection;
        CarFolders(options, &first, &second, &selection);
        if (!options.sizeGiven) {
            options.width = 1600;
            options.height = 1200;
        }
        std::string error;
        if (!RenderShowroom({first, second}, options.outputPath, options.width, options.height, &error)) {
            Say(error);
            return 1;
        }
        std::printf("tarvo: wrote %s\n", options.outputPath.c_str());
        return 0;
    }
    case RunMode::ListCars: {
        std::string first, second, selection;
        CarFolders(options, &first, &second, &selection);
        return ListCars(first.c_str(), second.c_str(), selection.c_str(), stdout);
    }
    case RunMode::Configure:
        return RunSettingsWindow(options);
    case RunMode::Downloads:
    case RunMode::Download: {
        DownloadSource source = DefaultDownloadSource();
        std::string selection;
        CarFolders(options, &source.resourceFolder, &source.carFolder, &selection);
        source.webHost = WebHost(options);
        if (options.mode == RunMode::Downloads) return ListDownloads(source, stdout, stderr);
        return DownloadCarType(source, options.downloadName, stdout, stderr);
    }
    case RunMode::Window:
    case RunMode::Fullscreen:
    case RunMode::XWindow:
        break;
    }
    return RunInteractive(options);
}

}  // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocksWhenFreed();
    // an alert's box, shown by a window run in a process of its own
    if (argc == 4 && std::strcmp(argv[1], "--alert-box") == 0) return RunAlertBox(argv[2], argv[3]);
    SetAlertBoxProgram("/proc/self/exe");
    Options options;
    std::string message;
    switch (ParseCommandLine(argc, argv, &options, &message)) {
    case ParseOutcome::Exit:
        std::fputs(message.c_str(), stdout);
        return 0;
    case ParseOutcome::Error:
        Say(message + " (try --help)");
        return 2;
    case ParseOutcome::Run:
        break;
    }
    // A run without its resources would draw a black picture and say nothing.
    struct stat folder = {};
    if (!options.dataDir.empty() && (stat(options.dataDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        Say(Report{"--data-dir", "no folder \"" + options.dataDir + "\" (try --help)", ""});
        return 2;
    }
    if (options.mode == RunMode::Window && std::getenv("XSCREENSAVER_WINDOW") != nullptr)
        options.mode = RunMode::XWindow;
    // before any OpenGL context: a full disk under the shader cache ends a run with SIGBUS
    const bool drawing = options.mode != RunMode::ListCars && options.mode != RunMode::Downloads &&
                         options.mode != RunMode::Download;
    const std::string cacheOff = drawing ? GuardShaderCache() : std::string();
    if (!cacheOff.empty()) Say(cacheOff);

    // before anything is written: a quit signal then lets every write finish
    // and the run leave through its teardown, in every mode; after it, the
    // process ends by that signal, as its parent expects
    InstallQuitSignals();
    const int status = RunChosenMode(options);
    // a fetch cancelled with the settings window ends within a second; one
    // stuck past that must not meet the fetch library's teardown at exit
    const bool workersEnded = JobQueue::AwaitWorkers(3.0);
    EndByQuitSignal();
    if (!workersEnded) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
