// The settings window's state without its drawing: the controls read from the
// store (with the version reset), the car-type list as the world would build
// it, Defaults, the stored car selection built from the rows, and Save.
#pragma once

#include "host/SettingTable.h"
#include "maths/Settings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SettingsStore;
struct CATALOGUE;

// What the controls show; a new one shows every number and switch at its
// default and the folders empty.
struct SheetControls {
    bool mainMonitorOnly = false;
    bool tileBG = false;
    int bgType = 0;   // 0 screen capture, 1 desktop picture, 2 random picture from bgPath
    int bgRes = 0;    // 0 512, 1 1024, 2 largest
    char bgPath[kPathSize] = {};
    bool wantSky = false;
    int numCars = 0;
    int carSize = 0;
    int numSkids = 0;
    char carFolder[kPathSize] = {};  // the user's car folder
    bool showMessages = false;       // the banner and the message over the screen

    SheetControls();
};

// The control that shows a number setting; nullptr for a setting the
// controls show no number of.
int* NumberControl(SheetControls* controls, Setting which);

struct SettingsSheet {
    SheetControls controls;
    std::string resourceFolder;    // the first car folder, ends in '/'
    std::string defaultCarFolder;  // the user's car folder when "CarFolder" is not set
    std::string webHost;           // "WebHost"; empty: no web page
    // The catalogue, as the world builds it; null when it could not be built.
    std::unique_ptr<CATALOGUE> catalogue;
    std::unique_ptr<bool[]> rows;  // one per catalogue entry: selected rows take part
    int rowCount = 0;
    // A stored value outside its range, as it was in the file; the control
    // shows it clamped. Empty once the control is changed or for values in range.
    std::optional<int64_t> outOfRange[kSettingCount];  // by Setting

    SettingsSheet();
    ~SettingsSheet();
};

// Fills the controls from the store, every value held within its range, and
// builds the car list from the stored selection. A store without "version"
// 1.0.1a is first reset to the defaults and synchronised, as the screen saver
// itself would, its old file kept as .old; what the user should know (the
// copy kept, a failure to write) is added to *warning, a line each.
void ReadSheet(SettingsStore* store, SettingsSheet* sheet, std::string* warning);

// Rebuilds the catalogue from the resource folder and the car folder of the
// controls; the rows follow the selection text (the stored format).
void BuildCarList(SettingsSheet* sheet, const std::string& selection);

// Rebuilds the list for a changed car folder, keeping the choices by file name.
void ChangeCarFolder(SettingsSheet* sheet);

// The picture folder matters only for a random picture from a folder.
bool PictureFolderEnabled(const SheetControls& controls);

// The controls' defaults, nothing stored; the picture folder stays as it is
// and every car row is selected.
void SheetDefaults(SettingsSheet* sheet);
void SelectAllRows(SettingsSheet* sheet, bool selected);

// What a car-type row says beyond the name: where the file lives, and for a
// name that two files share, which file it is.
bool RowIsBundled(const SettingsSheet& sheet, int row);
std::string RowWhere(const SettingsSheet& sheet, int row);

// The first control whose value is outside its range (Save refuses to store
// it), or nullptr when every value can be stored.
const SettingDescriptor* FirstOutOfRange(const SheetControls& controls);

// What the preview shows for the controls: the settings a saved sheet would
// give a new scene, the selection in its stored form. Nothing is stored.
struct PreviewChoice {
    int64_t numCars = 0;
    int64_t carSize = 0;
    int64_t numSkids = 0;
    bool tileBG = true;
    bool wantSky = true;
    int bgType = 0;
    int bgRes = 0;
    std::string bgPath;
    std::string carFolder;  // ends in '/'
    std::string selection;
    std::string carFiles;   // the catalogue's file names: a car type installed meanwhile sets the world up again
};
PreviewChoice PreviewFromSheet(const SettingsSheet& sheet);

// What a change from one choice to another needs: the switches the scene
// reads every frame change in place, the ground picture is loaded again for a
// new source, detail or folder, and the world is set up again for the rest.
enum PreviewWork : unsigned { kPreviewNothing = 0, kPreviewInPlace = 1, kPreviewGround = 2, kPreviewWorld = 4 };
unsigned PreviewChanges(const PreviewChoice& shown, const PreviewChoice& wanted);

// The selection text for the rows, without touching the catalogue's flags.
std::string SelectionText(const CATALOGUE* catalogue, const bool* rows);

// The selection text for the rows: the file names of the entries switched
// off, each followed by "#", then "##". With no catalogue or no row selected it
// is "##" and the entries' flags stay; otherwise each entry's flag follows
// its row.
std::string StoreSelection(CATALOGUE* catalogue, const bool* rows);

// Writes every key of the controls and the selection, then synchronises the
// store (one atomic write). False with a reason when a value is out of its
// range (nothing is stored then) or the file could not be written.
bool SaveSheet(SettingsSheet* sheet, SettingsStore* store, std::string* error);

// The product page on the web host, or "" when no host is set.
std::string WebPageUrl(const std::string& webHost);
