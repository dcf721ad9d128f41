// The settings window's logic: controls from the store, the car list as the
// catalogue builds it, Defaults, the selection text and Save. Draws nothing.
#include "host/SettingsSheet.h"

#include "data/CarData.h"
#include "data/Catalogue.h"
#include "host/StoredSettings.h"
#include "host/TarvoView.h"
#include "platform/SettingsStore.h"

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

// The controls of the ranged settings at their defaults.
void RangedDefaults(SheetControls* c)
{
    for (int r = 0; r < kRangedCount; ++r)
        *RangedControl(c, static_cast<Ranged>(r)) = static_cast<int>(RangeOf(static_cast<Ranged>(r)).def);
}

// A stored integer as a control's int; stored values beyond an int's range
// are held at its ends rather than wrapped.
int ControlInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int* RangedControl(SheetControls* c, Ranged which)
{
    switch (which) {
    case Ranged::NumCars: return &c->numCars;
    case Ranged::CarSize: return &c->carSize;
    case Ranged::NumSkids: return &c->numSkids;
    case Ranged::BGType: return &c->bgType;
    case Ranged::BGRes: return &c->bgRes;
    }
    return &c->numCars;
}

SettingsSheet::SettingsSheet() = default;
SettingsSheet::~SettingsSheet() = default;

void ReadSheet(SettingsStore* store, SettingsSheet* sheet, std::string* warning)
{
    SheetControls& c = sheet->controls;
    c.mainMonitorOnly = StoredSwitch(*store, "MainMonitorOnly");
    c.showMessages = StoredMessagesSwitch(*store);
    std::string selection = StoredText(*store, "CarSelection");
    for (int r = 0; r < kRangedCount; ++r) {
        const Ranged which = static_cast<Ranged>(r);
        const SettingRange& range = RangeOf(which);
        // a number outside its range is shown held within it, and marked
        sheet->outOfRange[r].reset();
        if (store->KindOf(range.key) == "integer" && !InRange(range, store->GetInteger(range.key)))
            sheet->outOfRange[r] = store->GetInteger(range.key);
        *RangedControl(&c, which) = ControlInt(StoredInteger(*store, which));
    }
    CopyText(c.bgPath, StoredPath(*store, "BGPath"));
    c.tileBG = StoredSwitch(*store, "TileBG");
    c.wantSky = StoredSwitch(*store, "WantSky");
    const std::string carFolder = StoredPath(*store, "CarFolder");
    CopyText(c.carFolder, carFolder.empty() ? sheet->defaultCarFolder : carFolder);
    sheet->webHost = StoredText(*store, "WebHost");

    if (!StoredVersionCurrent(*store)) {
        // the same reset the screen saver makes at its next start, old file kept
        for (const std::string& line : ResetStoredSettings(store))
            *warning += (warning->empty() ? "" : "\n") + line;
        const std::string keptCarFolder = c.carFolder;
        const bool keptMessages = c.showMessages;
        c = SheetControls{};
        RangedDefaults(&c);
        CopyText(c.bgPath, kDefaultPicturesFolder);
        CopyText(c.carFolder, keptCarFolder);
        c.showMessages = keptMessages;
        for (std::optional<int64_t>& marked : sheet->outOfRange) marked.reset();
        selection.clear();
    }
    BuildCarList(sheet, selection);
}

void BuildCarList(SettingsSheet* sheet, const std::string& selection)
{
    auto catalogue = std::make_unique<CATALOGUE>();
    FolderText(catalogue->dataPath, sheet->resourceFolder);
    FolderText(catalogue->dataPath2, sheet->controls.carFolder);
    sheet->rows.reset();
    sheet->rowCount = 0;
    if (!catalogue->BuildDataList()) {
        sheet->catalogue.reset();
        return;
    }
    catalogue->FindDataSelection(selection.c_str(), static_cast<int>(selection.size()) + 1);
    sheet->rowCount = catalogue->numData;
    sheet->rows = std::make_unique<bool[]>(static_cast<size_t>(catalogue->numData > 0 ? catalogue->numData : 1));
    for (int e = 0; e < catalogue->numData; ++e) sheet->rows[e] = catalogue->dataList[e].selected;
    sheet->catalogue = std::move(catalogue);
}

void ChangeCarFolder(SettingsSheet* sheet)
{
    const std::string selection =
        sheet->catalogue != nullptr ? StoreSelection(sheet->catalogue.get(), sheet->rows.get()) : std::string("##");
    BuildCarList(sheet, selection);
}

bool PictureFolderEnabled(const SheetControls& controls) { return controls.bgType == 2; }

void SheetDefaults(SettingsSheet* sheet)
{
    SheetControls& c = sheet->controls;
    c.mainMonitorOnly = false;
    c.tileBG = true;
    c.wantSky = true;
    c.showMessages = true;
    RangedDefaults(&c);
    for (std::optional<int64_t>& marked : sheet->outOfRange) marked.reset();
    // the picture folder and the car folder stay: they are the user's own choices
    SelectAllRows(sheet, true);
}

void SelectAllRows(SettingsSheet* sheet, bool selected)
{
    for (int e = 0; e < sheet->rowCount; ++e) sheet->rows[e] = selected;
}

bool RowIsBundled(const SettingsSheet& sheet, int row)
{
    return sheet.catalogue != nullptr && std::strcmp(sheet.catalogue->dataList[row].folder, sheet.catalogue->dataPath) == 0;
}

std::string RowWhere(const SettingsSheet& sheet, int row)
{
    std::string where = RowIsBundled(sheet, row) ? "bundled" : "your folder";
    const CARINFO* const list = sheet.catalogue->dataList;
    for (int e = 0; e < sheet.rowCount; ++e) {
        if (e != row && std::strcmp(list[e].name, list[row].name) == 0) return where + ", " + list[row].fileName;
    }
    return where;
}

const SettingRange* FirstOutOfRange(const SheetControls& controls)
{
    SheetControls c = controls;
    for (int r = 0; r < kRangedCount; ++r) {
        const SettingRange& range = RangeOf(static_cast<Ranged>(r));
        if (!InRange(range, *RangedControl(&c, static_cast<Ranged>(r)))) return &range;
    }
    return nullptr;
}

PreviewChoice PreviewFromSheet(const SettingsSheet& sheet)
{
    const SheetControls& c = sheet.controls;
    PreviewChoice p;
    p.numCars = c.numCars;
    p.carSize = c.carSize;
    p.numSkids = c.numSkids;
    p.tileBG = c.tileBG;
    p.wantSky = c.wantSky;
    p.bgType = c.bgType;
    p.bgRes = c.bgRes;
    p.bgPath = c.bgPath;
    p.carFolder = c.carFolder;
    if (p.carFolder.empty() || p.carFolder.back() != '/') p.carFolder += '/';
    p.selection = SelectionText(sheet.catalogue.get(), sheet.rows.get());
    for (int e = 0; sheet.catalogue != nullptr && e < sheet.catalogue->numData; ++e)
        p.carFiles += std::string(sheet.catalogue->dataList[e].fileName) + "#";
    return p;
}

unsigned PreviewChanges(const PreviewChoice& shown, const PreviewChoice& wanted)
{
    unsigned work = kPreviewNothing;
    if (shown.tileBG != wanted.tileBG || shown.wantSky != wanted.wantSky) work |= kPreviewInPlace;
    if (shown.bgType != wanted.bgType || shown.bgRes != wanted.bgRes ||
        (wanted.bgType == 2 && shown.bgPath != wanted.bgPath))
        work |= kPreviewGround;
    if (shown.numCars != wanted.numCars || shown.carSize != wanted.carSize || shown.numSkids != wanted.numSkids ||
        shown.carFolder != wanted.carFolder || shown.selection != wanted.selection || shown.carFiles != wanted.carFiles)
        work |= kPreviewWorld;
    return work;
}

std::string SelectionText(const CATALOGUE* catalogue, const bool* rows)
{
    std::string text;
    const bool any = catalogue != nullptr && rows != nullptr && std::any_of(rows, rows + catalogue->numData, [](bool r) { return r; });
    for (int e = 0; any && e < catalogue->numData; ++e) {
        if (!rows[e]) {
            text += catalogue->dataList[e].fileName;
            text += '#';
        }
    }
    return text + "##";
}

std::string StoreSelection(CATALOGUE* catalogue, const bool* rows)
{
    const bool any = catalogue != nullptr && rows != nullptr && std::any_of(rows, rows + catalogue->numData, [](bool r) { return r; });
    for (int e = 0; any && e < catalogue->numData; ++e) catalogue->dataList[e].selected = rows[e];
    return SelectionText(catalogue, rows);
}

bool SaveSheet(SettingsSheet* sheet, SettingsStore* store, std::string* error)
{
    const SheetControls& c = sheet->controls;
    if (const SettingRange* bad = FirstOutOfRange(c)) {
        *error = std::string(bad->key) + ": " + RangeText(*bad);
        return false;
    }
    store->SetBool("MainMonitorOnly", c.mainMonitorOnly);
    store->SetBool("ShowMessages", c.showMessages);
    store->SetBool("TileBG", c.tileBG);
    store->SetInteger("BGType", c.bgType);
    store->SetInteger("BGRes", c.bgRes);
    store->SetString("BGPath", c.bgPath);
    store->SetBool("WantSky", c.wantSky);
    store->SetInteger("NumCars", c.numCars);
    store->SetInteger("NumSkids", c.numSkids);
    store->SetInteger("CarSize", c.carSize);
    store->SetString("CarSelection", StoreSelection(sheet->catalogue.get(), sheet->rows.get()));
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
