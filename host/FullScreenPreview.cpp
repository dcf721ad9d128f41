// The full-screen preview: the sheet saved into a store of its own under a
// folder made with mkdtemp where only this user can read it ($XDG_RUNTIME_DIR,
// else the temporary folder), and the program started on it through env,
// without a shell.
#include "host/FullScreenPreview.h"

#include "host/SettingsSheet.h"
#include "host/StoredSettings.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Only an absolute path is accepted from either variable; an unset, empty or relative one passes
// the choice on, at last to /tmp. Returns "" when the folder could not be made.
std::string PrivateFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temporary = std::getenv("TMPDIR");
    std::string base = runtime != nullptr && runtime[0] == '/' ? runtime
                       : temporary != nullptr && temporary[0] == '/' ? temporary
                                                                      : "/tmp";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a final zero.
    std::vector<char> name(base.begin(), base.end());
    const std::string pattern = "/tarvo-preview-XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// Can be called again without effect, since the name is cleared. Errors in removing are dropped.
void RemoveFolder(FullScreenPreview* preview)
{
    std::error_code ignored;
    if (!preview->folder.empty()) std::filesystem::remove_all(preview->folder, ignored);
    preview->folder.clear();
}

}  // namespace

bool StartFullScreenPreview(FullScreenPreview* preview, SettingsSheet* sheet, const std::string& program,
                            std::string* error)
{
    // This call also tidies up after a preview that has ended, so its folder is removed before the
    // name is overwritten below.
    if (FullScreenPreviewRunning(preview)) return true;  // one at a time
    preview->folder = PrivateFolder();
    if (preview->folder.empty() || !MakeFolders(preview->folder + "/tarvo")) {
        *error = "no folder for the preview's settings";
        RemoveFolder(preview);
        return false;
    }
    // The settings must be on disk before the program starts, as it reads them from there.
    SettingsStore store(preview->folder + "/tarvo/qmTarvoSS.toml");
    store.SetString("version", kSettingsVersion);
    if (!SaveSheet(sheet, &store, error)) {
        RemoveFolder(preview);
        return false;
    }
    // env sets the variable for the started program alone; this process keeps its own environment.
    preview->pid = StartProgram({"env", "XDG_CONFIG_HOME=" + preview->folder, program, "--fullscreen"});
    if (preview->pid <= 0) {
        *error = program + " could not be started";
        RemoveFolder(preview);
        return false;
    }
    return true;
}

bool FullScreenPreviewRunning(FullScreenPreview* preview)
{
    if (preview->pid <= 0) return false;
    if (!ProgramEnded(preview->pid)) return true;
    // The number is forgotten once the program has ended, because the system may give it to
    // another process.
    preview->pid = -1;
    RemoveFolder(preview);
    return false;
}

void EndFullScreenPreview(FullScreenPreview* preview)
{
    // The program is ended before its folder goes, so it does not lose its settings while running.
    if (preview->pid > 0) EndProgram(preview->pid, 2000);
    preview->pid = -1;
    RemoveFolder(preview);
}
