// The settings window's logic: controls from the store, the car list as the
// world builds it, Defaults, the selection text and Save. Draws nothing.
#include "host/SettingsSheet.h"

#include "data/CarData.h"
#include "host/StoredSettings.h"
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"
#include "world/MainClass.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

void CopyText(char* out, const std::string& text)
{
    const size_t n = std::min(text.size(), static_cast<size_t>(kPathSize - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A folder as the world keeps it: ending in '/'.
void FolderText(char* out, const std::string& folder)
{
    CopyText(out, folder);
    const size_t n = std::strlen(out);
    if ((n == 0 || out[n - 1] != '/') && n < static_cast<size_t>(kPathSize - 1)) {
        out[n] = '/';
        out[n + 1] = '\0';
    }
}

// A stored integer as a control's int; stored values beyond an int's range
// are held at its ends rather than wrapped.
int ControlInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool EndsInCaseless(const char* name, const char* extension)
{
    const size_t n = std::strlen(name);
    const size_t e = std::strlen(extension);
    return n > e && strcasecmp(name + n - e, extension) == 0;
}

}  // namespace

SettingsSheet::SettingsSheet() = default;
SettingsSheet::~SettingsSheet() = default;

void ReadSheet(SettingsStore* store, SettingsSheet* sheet, std::string* warning)
{
    SheetControls& c = sheet->controls;
    c.mainMonitorOnly = StoredSwitch(*store, "MainMonitorOnly");
    std::string selection = StoredText(*store, "CarSelection");
    c.bgType = ControlInt(StoredInteger(*store, Ranged::BGType));
    c.bgRes = ControlInt(StoredInteger(*store, Ranged::BGRes));
    CopyText(c.bgPath, StoredText(*store, "BGPath"));
    c.tileBG = StoredSwitch(*store, "TileBG");
    c.wantSky = StoredSwitch(*store, "WantSky");
    c.numCars = ControlInt(StoredInteger(*store, Ranged::NumCars));
    c.numSkids = ControlInt(StoredInteger(*store, Ranged::NumSkids));
    c.carSize = ControlInt(StoredInteger(*store, Ranged::CarSize));
    const std::string carFolder = StoredText(*store, "CarFolder");
    CopyText(c.carFolder, carFolder.empty() ? sheet->defaultCarFolder : carFolder);
    sheet->webHost = StoredText(*store, "WebHost");

    if (!StoredVersionCurrent(*store)) {
        // the same reset the screen saver makes at its next start, old file kept
        for (const std::string& line : ResetStoredSettings(store))
            *warning += (warning->empty() ? "" : "\n") + line;
        const std::string keptCarFolder = c.carFolder;
        c = SheetControls{};
        CopyText(c.bgPath, kDefaultPicturesFolder);
        CopyText(c.carFolder, keptCarFolder);
        selection.clear();
    }
    if (c.numCars > 5) c.numCars = 5;  // the screen saver's own limit; there is no lower one
    BuildCarList(sheet, selection);
}

void BuildCarList(SettingsSheet* sheet, const std::string& selection)
{
    auto world = std::make_unique<MAINCLASS>();
    FolderText(world->dataPath, sheet->resourceFolder);
    FolderText(world->dataPath2, sheet->controls.carFolder);
    sheet->rows.reset();
    sheet->rowCount = 0;
    if (!world->BuildDataList()) {
        sheet->world.reset();
        return;
    }
    world->FindDataSelection(selection.c_str(), static_cast<int>(selection.size()) + 1);
    sheet->rowCount = world->numData;
    sheet->rows = std::make_unique<bool[]>(static_cast<size_t>(world->numData > 0 ? world->numData : 1));
    for (int e = 0; e < world->numData; ++e) sheet->rows[e] = world->dataList[e].selected;
    sheet->world = std::move(world);
}

void ChangeCarFolder(SettingsSheet* sheet)
{
    const std::string selection =
        sheet->world != nullptr ? StoreSelection(sheet->world.get(), sheet->rows.get()) : std::string("##");
    BuildCarList(sheet, selection);
}

bool PictureFolderEnabled(const SheetControls& controls) { return controls.bgType == 2; }

void SheetDefaults(SettingsSheet* sheet)
{
    SheetControls& c = sheet->controls;
    c.mainMonitorOnly = false;
    c.tileBG = true;
    c.bgType = 0;
    c.bgRes = 1;
    c.wantSky = true;
    c.carSize = 50;
    c.numCars = 5;
    c.numSkids = 1000;
    // the picture folder and the car folder stay: they are the user's own choices
    SelectAllRows(sheet, true);
}

void SelectAllRows(SettingsSheet* sheet, bool selected)
{
    for (int e = 0; e < sheet->rowCount; ++e) sheet->rows[e] = selected;
}

std::string StoreSelection(MAINCLASS* world, const bool* rows)
{
    std::string text;
    const bool any = world != nullptr && rows != nullptr && std::any_of(rows, rows + world->numData, [](bool r) { return r; });
    if (any) {
        for (int e = 0; e < world->numData; ++e) {
            CARINFO& entry = world->dataList[e];
            entry.selected = rows[e];
            if (!rows[e]) {
                text += entry.fileName;
                text += '#';
            }
        }
    }
    return text + "##";
}

bool SaveSheet(SettingsSheet* sheet, SettingsStore* store, std::string* error)
{
    const SheetControls& c = sheet->controls;
    store->SetBool("MainMonitorOnly", c.mainMonitorOnly);
    store->SetBool("TileBG", c.tileBG);
    store->SetInteger("BGType", c.bgType);
    store->SetInteger("BGRes", c.bgRes);
    store->SetString("BGPath", c.bgPath);
    store->SetBool("WantSky", c.wantSky);
    store->SetInteger("NumCars", c.numCars);
    store->SetInteger("NumSkids", c.numSkids);
    store->SetInteger("CarSize", c.carSize);
    store->SetString("CarSelection", StoreSelection(sheet->world.get(), sheet->rows.get()));
    // the default folder is not pinned, so that it follows XDG_DATA_HOME
    store->SetString("CarFolder", sheet->defaultCarFolder == c.carFolder ? std::string() : std::string(c.carFolder));
    return store->Synchronize(error);
}

std::string WebPageUrl(const std::string& webHost)
{
    if (webHost.empty()) return "";
    std::string base = webHost;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/mac/tarvo/";
}

bool ListFolder(const char* folder, const std::vector<const char*>& extensions, std::vector<std::string>* subFolders,
                int* matchingFiles)
{
    subFolders->clear();
    *matchingFiles = 0;
    DIR* const dir = opendir(folder);
    if (dir == nullptr) return false;
    std::string path;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const char* const name = entry->d_name;
        if (name[0] == '.') continue;  // ".", ".." and hidden folders
        path.assign(folder);
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        struct stat info = {};
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            subFolders->push_back(name);
        } else if (S_ISREG(info.st_mode)) {
            for (const char* extension : extensions) {
                if (EndsInCaseless(name, extension)) {
                    ++*matchingFiles;
                    break;
                }
            }
        }
    }
    closedir(dir);
    std::sort(subFolders->begin(), subFolders->end());
    return true;
}
