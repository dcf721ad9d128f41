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

// Text longer than kPathSize - 1 bytes is cut without notice, which leaves room for the
// terminator, so out must be a full kPathSize buffer.
void CopyText(char* out, const std::string& text)
{
    const size_t n = std::min(text.size(), static_cast<size_t>(kPathSize - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A folder as the world keeps it: ending in '/'.
void FolderText(char* out, const std::string& folder)
{
    // "/cars" becomes "/cars/" and an empty folder becomes "/". A path that already fills the
    // buffer stays without its slash, since adding one would push the terminator past the end.
    CopyText(out, folder);
    const size_t n = std::strlen(out);
    if ((n == 0 || out[n - 1] != '/') && n < static_cast<size_t>(kPathSize - 1)) {
        out[n] = '/';
        out[n + 1] = '\0';
    }
}

// Where the controls keep each setting the window shows; exactly one of the
// three members is set, by the setting's kind.
struct ControlField {
    Setting id;
    int SheetControls::*number;
    bool SheetControls::*on;
    char (SheetControls::*text)[kPathSize];
};
// Defaults, reading, the range check and saving all walk this table, so a control missing here is
// skipped by all four. WebHost and CarSelection have no row because no control holds them:
// ReadSheet fetches both by name, and SaveSheet writes only the selection.
const ControlField kControlFields[] = {
    {Setting::NumCars, &SheetControls::numCars, nullptr, nullptr},
    {Setting::CarSize, &SheetControls::carSize, nullptr, nullptr},
    {Setting::NumSkids, &SheetControls::numSkids, nullptr, nullptr},
    {Setting::BGType, &SheetControls::bgType, nullptr, nullptr},
    {Setting::BGPath, nullptr, nullptr, &SheetControls::bgPath},
    {Setting::BGRes, &SheetControls::bgRes, nullptr, nullptr},
    {Setting::TileBG, nullptr, &SheetControls::tileBG, nullptr},
    {Setting::WantSky, nullptr, &SheetControls::wantSky, nullptr},
    {Setting::ShowMessages, nullptr, &SheetControls::showMessages, nullptr},
    {Setting::MainMonitorOnly, nullptr, &SheetControls::mainMonitorOnly, nullptr},
    {Setting::CarFolder, nullptr, nullptr, &SheetControls::carFolder},
};

// Every number and switch at its default; the folders are the user's own
// choices and stay.
void ControlDefaults(SheetControls* c)
{
    // A text row has both number and on null, so it falls through both tests and keeps its folder.
    for (const ControlField& field : kControlFields) {
        const int64_t def = DescriptorOf(field.id).def;
        if (field.number != nullptr) c->*field.number = static_cast<int>(def);
        if (field.on != nullptr) c->*field.on = def != 0;
    }
}

// A stored integer as a control's int; stored values beyond an int's range
// are held at its ends rather than wrapped.
int ControlInt(int64_t value)
{
    // The clamp runs in 64 bits, before the cast narrows: 3000000000 gives 2147483647.
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Replaces the zeros and falses of the member initialisers with the table's defaults, so a default
// is changed in the table alone; the two paths stay empty.
SheetControls::SheetControls() { ControlDefaults(this); }

// The pointer leads into *c itself, so writing through it changes the control, and it lasts only
// as long as c does. Switches and texts give nullptr too.
int* NumberControl(SheetControls* c, Setting which)
{
    for (const ControlField& field : kControlFields)
        if (field.id == which && field.number != nullptr) return &(c->*field.number);
    return nullptr;
}

// Both are defined here because unique_ptr needs the complete CATALOGUE to destroy it, and the
// header only declares that type.
SettingsSheet::SettingsSheet() = default;
SettingsSheet::~SettingsSheet() = default;

void ReadSheet(SettingsStore* store, SettingsSheet* sheet, std::string* warning)
{
    // This comes before any control is filled, so the loop below reads the store as the reset left
    // it.
    if (!StoredVersionCurrent(*store)) {
        // the same reset the screen saver makes at its next start, old file
        // kept; the controls then show the defaults it wrote
        for (const std::string& line : ResetStoredSettings(store))
            *warning += (warning->empty() ? "" : "\n") + line;
    }
    SheetControls& c = sheet->controls;
    // The loop below only sets marks, so one from an earlier read would otherwise outlive its
    // value.
    for (std::optional<int64_t>& marked : sheet->outOfRange) marked.reset();
    for (const ControlField& field : kControlFields) {
        const SettingDescriptor& setting = DescriptorOf(field.id);
        // With a range of 0 to 5, a stored 9 is marked as 9 while the control shows 5.
        if (field.number != nullptr) {
            // a number outside its range is shown held within it, and marked
            if (store->KindOf(setting.key) == "integer" && !InRange(setting, store->GetInteger(setting.key)))
                sheet->outOfRange[static_cast<int>(field.id)] = store->GetInteger(setting.key);
            c.*field.number = ControlInt(StoredNumber(*store, field.id));
        }
        if (field.on != nullptr) c.*field.on = StoredSwitch(*store, field.id);
        if (field.text != nullptr) CopyText(c.*field.text, StoredPath(*store, field.id));  // both are folders
    }
    // an empty car folder is the user's folder after XDG_DATA_HOME
    if (c.carFolder[0] == '\0') CopyText(c.carFolder, sheet->defaultCarFolder);
    sheet->webHost = StoredText(*store, Setting::WebHost);
    // This has to follow the car folder's fallback above, since the list is built from the folder
    // in the controls.
    BuildCarList(sheet, StoredText(*store, Setting::CarSelection));
}

void BuildCarList(SettingsSheet* sheet, const std::string& selection)
{
    // Built aside and handed to the sheet only on success. On failure the sheet has no catalogue,
    // no rows and a count of 0, which the selection functions take as an empty list.
    auto catalogue = std::make_unique<CATALOGUE>();
    FolderText(catalogue->dataPath, sheet->resourceFolder);
    FolderText(catalogue->dataPath2, sheet->controls.carFolder);
    sheet->rows.reset();
    sheet->rowCount = 0;
    if (!catalogue->BuildDataList()) {
        sheet->catalogue.reset();
        return;
    }
    // The length passed counts the terminating null as well.
    catalogue->FindDataSelection(selection.c_str(), static_cast<int>(selection.size()) + 1);
    sheet->rowCount = catalogue->numData;
    sheet->rows = std::make_unique<bool[]>(static_cast<size_t>(catalogue->numData > 0 ? catalogue->numData : 1));
    // The rows are a copy of the flags, so ticking a row leaves the catalogue alone until
    // StoreSelection writes the rows back.
    for (int e = 0; e < catalogue->numData; ++e) sheet->rows[e] = catalogue->dataList[e].selected;
    sheet->catalogue = std::move(catalogue);
}

void ChangeCarFolder(SettingsSheet* sheet)
{
    // The text must be taken before the rebuild, which discards the old rows. A file switched off
    // in the old folder stays off if the new list has the same file name; with no list to take
    // from, "##" names no exclusions.
    const std::string selection =
        sheet->catalogue != nullptr ? StoreSelection(sheet->catalogue.get(), sheet->rows.get()) : std::string("##");
    BuildCarList(sheet, selection);
}

bool PictureFolderEnabled(const SheetControls& controls) { return controls.bgType == 2; }

void SheetDefaults(SettingsSheet* sheet)
{
    // The car folder is untouched by this, so the catalogue still fits and only its rows need
    // setting.
    ControlDefaults(&sheet->controls);
    for (std::optional<int64_t>& marked : sheet->outOfRange) marked.reset();
    SelectAllRows(sheet, true);
}

void SelectAllRows(SettingsSheet* sheet, bool selected)
{
    // Without a catalogue rowCount is 0, so the null rows are never indexed.
    for (int e = 0; e < sheet->rowCount; ++e) sheet->rows[e] = selected;
}

bool RowIsBundled(const SettingsSheet& sheet, int row)
{
    // The entry's folder must equal the resource folder's text exactly, including the closing
    // slash that FolderText added.
    return sheet.catalogue != nullptr && std::strcmp(sheet.catalogue->dataList[row].folder, sheet.catalogue->dataPath) == 0;
}

// Needs a built catalogue and a row below rowCount, as the list is read without a check.
std::string RowWhere(const SettingsSheet& sheet, int row)
{
    std::string where = RowIsBundled(sheet, row) ? "bundled" : "your folder";
    const CARINFO* const list = sheet.catalogue->dataList;
    for (int e = 0; e < sheet.rowCount; ++e) {
        // One other entry of the same name is enough: each of the two then reads like "bundled, "
        // or "your folder, " followed by its own file name.
        if (e != row && std::strcmp(list[e].name, list[row].name) == 0) return where + ", " + list[row].fileName;
    }
    return where;
}

const SettingDescriptor* FirstOutOfRange(const SheetControls& controls)
{
    // When several values are out of range, the one earliest in kControlFields is reported.
    for (const ControlField& field : kControlFields) {
        const SettingDescriptor& setting = DescriptorOf(field.id);
        if (field.number != nullptr && !InRange(setting, controls.*field.number)) return &setting;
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
    // "/cars" and "/cars/" must give the same choice, or typing the slash would count as a new
    // folder and set the world up again.
    if (p.carFolder.empty() || p.carFolder.back() != '/') p.carFolder += '/';
    // SelectionText rather than StoreSelection, because a preview must leave the catalogue's flags
    // as they are.
    p.selection = SelectionText(sheet.catalogue.get(), sheet.rows.get());
    for (int e = 0; sheet.catalogue != nullptr && e < sheet.catalogue->numData; ++e)
        p.carFiles += std::string(sheet.catalogue->dataList[e].fileName) + "#";
    return p;
}

unsigned PreviewChanges(const PreviewChoice& shown, const PreviewChoice& wanted)
{
    // The bits add up: a changed tiling together with a changed car count gives 1 + 4 = 5.
    unsigned work = kPreviewNothing;
    if (shown.tileBG != wanted.tileBG || shown.wantSky != wanted.wantSky) work |= kPreviewInPlace;
    // A new picture folder counts only while the random picture is wanted; edited under another
    // source, it takes effect when bgType changes to 2.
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
    // The null tests come first, and rows must hold numData elements. With no row on, the loop is
    // skipped, so all off gives the same "##" as all on.
    const bool any = catalogue != nullptr && rows != nullptr && std::any_of(rows, rows + catalogue->numData, [](bool r) { return r; });
    // For files a, b and c with only a switched on, the text is "b#c#" and then the closing "##",
    // so "b#c###".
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
    // The flags change only when at least one row is on, so an empty choice leaves the catalogue's
    // last selection standing.
    for (int e = 0; any && e < catalogue->numData; ++e) catalogue->dataList[e].selected = rows[e];
    return SelectionText(catalogue, rows);
}

bool SaveSheet(SettingsSheet* sheet, SettingsStore* store, std::string* error)
{
    const SheetControls& c = sheet->controls;
    // Checked before the first write, so a refusal leaves the store exactly as it was.
    if (const SettingDescriptor* bad = FirstOutOfRange(c)) {
        *error = std::string(bad->key) + ": " + RangeText(*bad);
        return false;
    }
    for (const ControlField& field : kControlFields) {
        const char* const key = DescriptorOf(field.id).key;
        if (field.number != nullptr) store->SetInteger(key, c.*field.number);
        if (field.on != nullptr) store->SetBool(key, c.*field.on);
        if (field.text != nullptr) store->SetString(key, c.*field.text);
    }
    // the default folder is not pinned, so that it follows XDG_DATA_HOME
    if (sheet->defaultCarFolder == c.carFolder) store->SetString(DescriptorOf(Setting::CarFolder).key, "");
    // Besides giving the text to store, this brings the catalogue's flags into line with the rows.
    store->SetString(DescriptorOf(Setting::CarSelection).key, StoreSelection(sheet->catalogue.get(), sheet->rows.get()));
    return store->Synchronize(error);
}

std::string WebPageUrl(const std::string& webHost)
{
    if (webHost.empty()) return "";
    // All trailing slashes go, so a host entered with two of them still joins the path with one.
    std::string base = webHost;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/mac/tarvo/";
}
