// The settings window's drawing with Dear ImGui: the live preview fills the
// window's main area and the controls sit in a panel beside it that can be
// folded away. Car types are rows with a check box and a thumbnail; numbers
// are sliders with a field to type into, their ranges the option parser's;
// the folders have a chooser inside the window. Escape cancels, Enter saves,
// Tab walks every control. The logic is the sheet's; the preview is a view of
// its own that follows the controls without storing anything.
#include "host/SettingsWindow.h"

#include "data/CarData.h"
#include "host/ButtonOrder.h"
#include "host/CarThumbnails.h"
#include "host/DesktopCapture.h"
#include "host/ControlTip.h"
#include "host/DesktopPicture.h"
#include "host/DownloadArea.h"
#include "host/FocusWalk.h"
#include "host/FullScreenPreview.h"
#include "host/GuiFocus.h"
#include "host/FolderChooser.h"
#include "host/FrameRate.h"
#include "host/SettingsPreview.h"
#include "host/SettingsSheet.h"
#include "host/StatusLine.h"
#include "host/TarvoView.h"
#include "host/WorldReport.h"
#include "platform/BackgroundJobs.h"
#include "platform/GuiWindow.h"
#include "platform/Paths.h"
#include "platform/PortalChooser.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/ScreenCapture.h"
#include "platform/Report.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIdleWaitMs = 100;
constexpr int kPreviewFrameMs = kFrameIntervalMillis;  // the screen saver's own 1/35 s
constexpr float kPanelWidth = 440.0f;  // at scale 1
constexpr float kFoldedWidth = 34.0f;
constexpr int kSnapshotFrames = 150;  // about four seconds of preview
const char* const kWindowTitle = "Tarvo settings";
const char* const kWindowClass = "tarvo-settings";  // the desktop entry's StartupWMClass
const char* const kPictureChooserTitle = "Select Folder To Load Random Background Images From";
const char* const kCarChooserTitle = "Select Car Data Folder";
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const ImVec4 kWarning(1.0f, 0.78f, 0.3f, 1.0f);
// The status line wraps over at most this many lines; the rest is in its tooltip.
constexpr float kStatusLines = 3.0f;

enum class Outcome { Open, Saved, Cancelled };

// The folder chooser as a modal inside the window.
struct ChooserState {
    bool open = false;
    bool openRequested = false;
    FolderChooser chooser;
    char typed[kPathSize] = {};
};

// A folder field's text: the folder with the home folder shown as "~",
// followed from the setting while the field is not being typed in.
struct FolderText {
    char shown[kPathSize] = {};
    bool active = false;  // typed in at the end of the previous frame
};

// The picture folder's pictures, counted again only when the folder changes.
struct PictureCount {
    std::string folder;
    int count = 0;
    bool onePicture = false;  // a picture's own path: the ground is always that picture
    std::string problem;
};

// The preview's area: the window's drawable less the panel, drawn from the
// lower-left corner, so that the view's own viewport needs no offset.
struct PreviewArea {
    HostSurface window;
    int width = 1;
    int height = 1;
};

bool AreaMakeCurrent(void* impl) { return static_cast<PreviewArea*>(impl)->window.MakeCurrent(); }
void AreaPresent(void*) {}
void AreaGetSize(void* impl, int* width, int* height)
{
    const auto* area = static_cast<const PreviewArea*>(impl);
    *width = area->width;
    *height = area->height;
}

HostSurface AreaSurface(PreviewArea* area)
{
    HostSurface out = area->window;
    out.impl = area;
    out.makeCurrent = AreaMakeCurrent;
    out.present = AreaPresent;
    out.getSize = AreaGetSize;
    return out;
}

// The screen the preview shows for a capture choice: on Wayland, the first
// output as it was before the window opened, whole. On X the preview has no
// screen of its own, and a capture choice shows the desktop picture, as the
// screen saver does when its capture yields nothing.
uint32_t PreviewCapture(void* user, int detail, std::string*)
{
    const auto* shots = static_cast<const std::vector<CapturedScreen>*>(user);
    uint32_t name = 0;
    if (!shots->empty()) GetDesktopTexture(&name, detail, shots->front());
    return name;
}

std::string PreviewDesktopPicture(void* user, int screenNumber)
{
    DesktopScreen screen;
    screen.monitorIndex = screenNumber;
    static_cast<const HostSurface*>(user)->GetSize(&screen.width, &screen.height);
    return FindDesktopPicture(screen);
}

struct WindowState {
    SettingsSheet sheet;
    SettingsStore* store = nullptr;
    GuiWindow* window = nullptr;
    float scale = 1.0f;
    bool folded = false;
    bool previewOn = true;
    ChooserState chooser;
    FocusWalk walk;
    PictureCount pictures;
    FolderText carFolderText;
    FolderText pictureFolderText;
    std::string message;  // the last warning or error, shown at the bottom
    std::string webUrl;
    int browserPid = -1;
    CarThumbnails* thumbnails = nullptr;
    DownloadArea downloads;
    bool popupOpen = false;  // a drop-down list was open at the end of the previous frame
    ButtonOrder buttonOrder = ButtonOrder::CancelThenSave;
    FullScreenPreview fullScreen;
    PortalFolderChoice portal;  // the desktop's folder dialog while it is open
    FolderKind portalKind = FolderKind::Pictures;
    bool screenShown = false;                 // the preview shows the screen itself (Wayland's screencopy)
    std::optional<bool> desktopPictureFound;  // asked of the desktop once, when first needed
};

// Controls are laid out as a label on the left and the control on the right.
void Label(const WindowState& s, const char* text)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine(150.0f * s.scale);
}

bool Checkbox(WindowState* s, const char* label, bool* value, const char* tip)
{
    s->walk.Before(false);
    const bool changed = ImGui::Checkbox(label, value);
    s->walk.After();
    Tip(tip);
    return changed;
}

// A switch's check box, labelled and explained as the setting table says.
bool SettingCheckbox(WindowState* s, Setting which, bool* value)
{
    return Checkbox(s, DescriptorOf(which).label, value, DescriptorOf(which).tooltip);
}

bool Button(WindowState* s, const char* label, const char* tip, bool inModal = false)
{
    s->walk.Before(false, inModal);
    const bool pressed = ImGui::Button(label);
    s->walk.After();
    if (tip != nullptr) Tip(tip);
    return pressed;
}

// A section's header folds it; Space does so from the keyboard.
bool Section(WindowState* s, const char* title, bool open)
{
    s->walk.Before(false);
    const bool shown = ImGui::CollapsingHeader(title, open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    s->walk.After();
    return shown;
}

// The i-th of items, a list of texts each ended by '\0', the list by an empty one.
const char* NthItem(void* items, int i)
{
    const char* text = static_cast<const char*>(items);
    for (; i > 0; --i) text += std::strlen(text) + 1;
    return text;
}

bool Combo(WindowState* s, const char* label, int* value, const char* items, const char* tip)
{
    int count = 0;
    while (*NthItem(const_cast<char*>(items), count) != '\0') ++count;
    s->walk.Before(false);
    ImGui::SetNextItemWidth(-1.0f);
    const bool changed =
        ChoiceList(label, value, count, NthItem, const_cast<char*>(items), GuiKeyPressed(GuiKey::Enter));
    s->walk.After();
    Tip(tip);
    return changed;
}

// A slider with a field beside it to type the number into, both held to the
// setting's range; a stored value that was outside it is marked.
void RangedSlider(WindowState* s, Setting which, const char* format, bool logarithmic)
{
    const SettingDescriptor& range = DescriptorOf(which);
    const char* const label = range.label;
    const char* const tip = range.tooltip;
    int* const value = NumberControl(&s->sheet.controls, which);
    const int low = static_cast<int>(range.low);
    const int high = static_cast<int>(range.high);
    std::optional<int64_t>& marked = s->sheet.outOfRange[static_cast<int>(which)];
    // the mark's reason is in the controls' own tooltips too, where the keyboard's focus shows it
    char note[160] = {};
    if (marked)
        std::snprintf(note, sizeof note, "The settings file holds %" PRId64 ", which is outside %d to %d: shown as %d, and saved so.",
                      *marked, low, high, *value);
    const std::string tipText = marked ? std::string(tip) + "\n\n(!) " + note : std::string(tip);
    Label(*s, label);
    ImGui::PushID(label);
    const float field = 76.0f * s->scale;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float mark = marked ? ImGui::CalcTextSize("(!)").x + spacing : 0.0f;
    s->walk.Before(false);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - field - spacing - mark, 40.0f));
    ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp;
    if (logarithmic) flags |= ImGuiSliderFlags_Logarithmic;
    bool changed = ImGui::SliderInt("##slider", value, low, high, format, flags);
    s->walk.After();
    Tip(tipText.c_str());
    ImGui::SameLine();
    s->walk.Before(true);
    ImGui::SetNextItemWidth(field);
    changed |= ImGui::InputInt("##field", value, 0, 0, ImGuiInputTextFlags_AutoSelectAll);
    s->walk.After();
    Tip(tipText.c_str());
    if (ImGui::IsItemDeactivatedAfterEdit() || changed) *value = static_cast<int>(ClampToRange(range, *value));
    if (changed) marked.reset();
    if (marked) {
        ImGui::SameLine();
        ImGui::TextColored(kWarning, "(!)");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", note);
    }
    ImGui::PopID();
}

void OpenChooser(WindowState* s, FolderKind kind, const char* start)
{
    // the desktop's own dialog where a portal answers, else the window's own
    if (s->portal.Start(kind == FolderKind::Pictures ? kPictureChooserTitle : kCarChooserTitle, start)) {
        s->portalKind = kind;
        return;
    }
    ChooserState& c = s->chooser;
    OpenChooser(&c.chooser, kind, start);
    std::snprintf(c.typed, sizeof c.typed, "%s", ShortenHome(c.chooser.folder).c_str());
    c.openRequested = true;
}

void TakeFolder(WindowState* s, FolderKind kind, const std::string& chosen)
{
    SheetControls& c = s->sheet.controls;
    if (kind == FolderKind::Pictures) {
        std::snprintf(c.bgPath, sizeof c.bgPath, "%s", chosen.c_str());
    } else {
        std::snprintf(c.carFolder, sizeof c.carFolder, "%s", chosen.c_str());
        ChangeCarFolder(&s->sheet);
    }
}

void TakeChoice(WindowState* s) { TakeFolder(s, s->chooser.chooser.kind, ChosenFolder(s->chooser.chooser)); }

void DrawChooser(WindowState* s)
{
    ChooserState& state = s->chooser;
    FolderChooser& c = state.chooser;
    const char* const title = c.kind == FolderKind::Pictures ? kPictureChooserTitle : kCarChooserTitle;
    if (state.openRequested) {
        ImGui::OpenPopup(title);
        state.openRequested = false;
    }
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.8f, size.y * 0.75f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    state.open = ImGui::BeginPopupModal(title, nullptr);
    if (!state.open) return;
    const bool typing = ImGui::GetIO().WantTextInput;
    bool close = false;

    if (Button(s, "Up", "The folder above this one (Backspace)", true)) GoUp(&c);
    ImGui::SameLine();
    s->walk.Before(true, true);
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputText("##path", state.typed, sizeof state.typed,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
        GoTo(&c, state.typed);
    const bool pathActive = ImGui::IsItemActive();
    s->walk.After();
    Tip("Type or paste a folder's path and press Enter");
    if (!pathActive) std::snprintf(state.typed, sizeof state.typed, "%s", ShortenHome(c.folder).c_str());
    if (!c.problem.empty()) ImGui::TextColored(kWarning, "%s", c.problem.c_str());

    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    const float half = ImGui::GetContentRegionAvail().x * 0.5f - ImGui::GetStyle().ItemSpacing.x * 0.5f;
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Folders");
    if (ImGui::BeginChild("folders", ImVec2(half, -footer), true)) {
        int selected = -1, opened = -1;
        for (int i = 0; i < static_cast<int>(c.folders.size()); ++i) {
            s->walk.Before(false, true);
            if (ImGui::Selectable(c.folders[static_cast<size_t>(i)].c_str(), c.selected == i,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                selected = i;
                if (ImGui::IsMouseDoubleClicked(0)) opened = i;
            }
            s->walk.After();
            // the keyboard's focus is the selection too
            if (LastItemHasShownFocus() && c.selected != i) selected = i;
        }
        if (c.folders.empty()) ImGui::TextDisabled("no folders inside");
        // the listing is replaced only after the loop that reads it
        if (selected >= 0) SelectFolder(&c, selected);
        if (opened >= 0) OpenSelected(&c);
    }
    ImGui::EndChild();
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    const bool pictures = c.kind == FolderKind::Pictures;
    ImGui::Text(pictures ? "Pictures here and in the subfolders: %d" : "Car types here: %d",
                static_cast<int>(c.files.size()));
    if (ImGui::BeginChild("files", ImVec2(0, -footer), true)) {
        for (const std::string& file : c.files) ImGui::TextUnformatted(file.c_str());
        if (c.files.empty())
            ImGui::TextDisabled(pictures ? "no pictures in this folder or its subfolders" : "no .car files in this folder");
    }
    ImGui::EndChild();
    ImGui::EndGroup();

    const std::string chosen = ChosenFolder(c);
    const std::string choose = "Choose " + ShortenHome(chosen) + "##choose";
    if (Button(s, choose.c_str(), "Use this folder", true)) {
        TakeChoice(s);
        close = true;
    }
    ImGui::SameLine();
    if (Button(s, "Cancel##chooser", "Close the chooser and keep the folder as it was", true)) close = true;

    if (!typing && !pathActive) {
        if (GuiKeyPressed(GuiKey::Backspace)) GoUp(&c);
        if (GuiKeyPressed(GuiKey::Enter)) OpenSelected(&c);
    }
    if (GuiKeyPressed(GuiKey::Escape) && !pathActive) close = true;
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void DrawCarRow(WindowState* s, int e, float thumbWidth, float thumbHeight)
{
    SettingsSheet& sheet = s->sheet;
    const CARINFO& entry = sheet.catalogue->dataList[e];
    const std::string file = std::string(entry.folder) + entry.fileName;
    s->thumbnails->Want(file);
    bool& on = sheet.rows[e];
    std::string problem = s->thumbnails->Problem(file);
    if (problem.rfind(file + ": ", 0) == 0) problem.erase(0, file.size() + 2);  // the file is named above it
    // the row as the keyboard reaches it: its check box's tooltip says what the picture and the mark say
    const std::string about = std::string(entry.name) + "\n" + file +
                              (problem.empty() ? std::string() : "\n\n(!) Not usable: " + problem) +
                              "\n\nChecked car types take part; unchecked ones stay in the garage";
    ImGui::PushID(e);
    const float rowTop = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(rowTop + (thumbHeight - ImGui::GetFrameHeight()) * 0.5f);
    s->walk.Before(false);
    ImGui::Checkbox("##on", &on);
    s->walk.After();
    Tip(about.c_str());
    ImGui::SameLine();
    ImGui::SetCursorPosY(rowTop);
    const float dim = on ? 1.0f : 0.4f;
    const uint32_t texture = s->thumbnails->Texture(file);
    ImGui::BeginGroup();
    if (texture != 0) {
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(thumbWidth, thumbHeight),
                     ImVec2(0, 0), ImVec2(1, 1), ImVec4(dim, dim, dim, 1.0f));
    } else {
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(corner, ImVec2(corner.x + thumbWidth, corner.y + thumbHeight),
                                                  IM_COL32(70, 72, 78, 255));
        ImGui::Dummy(ImVec2(thumbWidth, thumbHeight));
    }
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::SetCursorPosY(rowTop + thumbHeight * 0.5f - ImGui::GetTextLineHeightWithSpacing());
    if (on) ImGui::TextUnformatted(entry.name);
    else ImGui::TextDisabled("%s (off)", entry.name);
    if (!problem.empty()) {
        ImGui::SameLine();
        ImGui::TextColored(kWarning, "(!)");
    }
    const int paints = s->thumbnails->Paints(file);
    const std::string where = RowWhere(sheet, e);
    if (paints > 0) ImGui::TextDisabled("%d paint%s, %s", paints, paints == 1 ? "" : "s", where.c_str());
    else ImGui::TextDisabled("%s", where.c_str());
    ImGui::EndGroup();
    ImGui::EndGroup();
    // the picture and the words switch the type too
    if (ImGui::IsItemClicked()) on = !on;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", problem.empty() ? file.c_str() : (file + "\n\n(!) Not usable: " + problem).c_str());
    ImGui::SetCursorPosY(rowTop + thumbHeight + ImGui::GetStyle().ItemSpacing.y);
    ImGui::PopID();
}

void DrawCarTypes(WindowState* s)
{
    SettingsSheet& sheet = s->sheet;
    const float thumbHeight = 54.0f * s->scale;
    const float thumbWidth = thumbHeight * kThumbnailWidth / kThumbnailHeight;
    const float rowHeight = thumbHeight + ImGui::GetStyle().ItemSpacing.y;
    const int shown = std::clamp(sheet.rowCount, 1, 5);
    const float height = rowHeight * static_cast<float>(shown) + ImGui::GetStyle().WindowPadding.y * 2.0f;
    ImGui::TextUnformatted("Car types");
    if (ImGui::BeginChild("cars", ImVec2(0, height), true)) {
        if (sheet.catalogue == nullptr || sheet.rowCount == 0)
            ImGui::TextDisabled("no car types found in the bundled folder or in yours");
        for (int e = 0; sheet.catalogue != nullptr && e < sheet.rowCount; ++e) DrawCarRow(s, e, thumbWidth, thumbHeight);
    }
    ImGui::EndChild();
    if (Button(s, "Select all", "Every car type takes part")) SelectAllRows(&sheet, true);
    ImGui::SameLine();
    if (Button(s, "Select none", "With none checked, every car type takes part all the same"))
        SelectAllRows(&sheet, false);
}

// A folder shown as a path field with a Choose button; the setting keeps the
// full path, the field shows the home folder as "~" and takes it so.
void FolderField(WindowState* s, const char* id, char* path, size_t size, FolderText* text, FolderKind kind,
                 const char* tip, bool* edited)
{
    ImGui::PushID(id);
    const float button = ImGui::CalcTextSize("Choose...").x + ImGui::GetStyle().FramePadding.x * 2.0f;
    if (!text->active) std::snprintf(text->shown, sizeof text->shown, "%s", ShortenHome(path).c_str());
    s->walk.Before(true);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - button - ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::InputText("##path", text->shown, sizeof text->shown, ImGuiInputTextFlags_AutoSelectAll))
        std::snprintf(path, size, "%s", ExpandHome(text->shown).c_str());
    *edited = ImGui::IsItemDeactivatedAfterEdit();
    text->active = ImGui::IsItemActive();
    s->walk.After();
    Tip(tip);
    ImGui::SameLine();
    if (Button(s, "Choose...", "Pick the folder in a chooser")) OpenChooser(s, kind, path);
    ImGui::PopID();
}

void DrawCarsSection(WindowState* s)
{
    if (!Section(s, "Cars", true)) return;
    RangedSlider(s, Setting::NumCars, "%d", false);
    RangedSlider(s, Setting::CarSize, "%d %%", false);
    RangedSlider(s, Setting::NumSkids, "%d", true);
    ImGui::Spacing();
    DrawCarTypes(s);
    const SettingDescriptor& folder = DescriptorOf(Setting::CarFolder);
    ImGui::TextUnformatted(folder.label);
    bool edited = false;
    SheetControls& c = s->sheet.controls;
    FolderField(s, "cars", c.carFolder, sizeof c.carFolder, &s->carFolderText, FolderKind::Cars, folder.tooltip,
                &edited);
    if (edited) ChangeCarFolder(&s->sheet);
}

void CountPictures(PictureCount* count, const char* folder)
{
    if (count->folder == folder) return;
    count->folder = folder;
    count->onePicture = IsRegularFile(folder, nullptr);
    if (count->onePicture) {
        count->problem.clear();
        count->count = 1;
        return;
    }
    FolderChooser probe;
    OpenChooser(&probe, FolderKind::Pictures, folder);
    count->problem = probe.problem;
    count->count = probe.problem.empty() ? static_cast<int>(probe.files.size()) : 0;
}

void DrawGroundSection(WindowState* s)
{
    if (!Section(s, "Ground and sky", true)) return;
    SheetControls& c = s->sheet.controls;
    Label(*s, DescriptorOf(Setting::BGType).label);
    Combo(s, "##ground", &c.bgType, "the screen\0the desktop's picture\0a picture from a folder\0",
          DescriptorOf(Setting::BGType).tooltip);
    // what the preview shows in place of what it cannot show, said where it is chosen
    if (c.bgType == 0 || c.bgType == 1) {
        if (!s->desktopPictureFound) s->desktopPictureFound = !FindDesktopPicture(DesktopScreen{}).empty();
        const char* const standIn = *s->desktopPictureFound ? "your desktop's picture" : "Tarvo's own picture";
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        if (c.bgType == 0 && !s->screenShown)
            ImGui::TextWrapped("The preview shows %s in the screen's place: it has no screen of its own", standIn);
        if (c.bgType == 1 && !*s->desktopPictureFound)
            ImGui::TextWrapped("No desktop picture was found: the preview and the screen saver show Tarvo's own");
        ImGui::PopStyleColor();
    }
    ImGui::BeginDisabled(!PictureFolderEnabled(c));
    const SettingDescriptor& folder = DescriptorOf(Setting::BGPath);
    ImGui::TextUnformatted(folder.label);
    bool edited = false;
    FolderField(s, "pictures", c.bgPath, sizeof c.bgPath, &s->pictureFolderText, FolderKind::Pictures,
                folder.tooltip, &edited);
    if (PictureFolderEnabled(c)) {
        CountPictures(&s->pictures, c.bgPath);
        if (!s->pictures.problem.empty()) ImGui::TextColored(kWarning, "%s", s->pictures.problem.c_str());
        else if (s->pictures.onePicture) ImGui::TextDisabled("a picture, not a folder: the ground is always this picture");
        else if (s->pictures.count == 0) ImGui::TextColored(kWarning, "no pictures in this folder or its subfolders");
        else ImGui::TextDisabled("%d picture%s to choose from", s->pictures.count, s->pictures.count == 1 ? "" : "s");
    }
    ImGui::EndDisabled();
    Label(*s, DescriptorOf(Setting::BGRes).label);
    Combo(s, "##detail", &c.bgRes, "low (512)\0normal (1024)\0high (the largest the graphics card takes)\0",
          DescriptorOf(Setting::BGRes).tooltip);
    SettingCheckbox(s, Setting::TileBG, &c.tileBG);
    SettingCheckbox(s, Setting::WantSky, &c.wantSky);
}

void DrawScreensSection(WindowState* s)
{
    if (!Section(s, "Screens and messages", true)) return;
    SheetControls& c = s->sheet.controls;
    SettingCheckbox(s, Setting::MainMonitorOnly, &c.mainMonitorOnly);
    SettingCheckbox(s, Setting::ShowMessages, &c.showMessages);
}

// The download area of more car types draws itself in this section.
void DrawMoreCarTypes(WindowState* s)
{
    // called folded too: a transfer that ends meanwhile is applied at once
    const bool open = Section(s, "More car types", false);
    DrawDownloadArea(&s->downloads, &s->sheet, s->store, &s->walk, open);
}

// Defaults and the web page at the left; Save and Cancel at the right, in
// the order of the user's desktop.
// The height the status line takes under the buttons: its wrapped text, at
// most kStatusLines lines of it.
float StatusHeight(const WindowState& s)
{
    const float width = ImGui::GetContentRegionAvail().x;
    const float text = ImGui::CalcTextSize(s.message.c_str(), nullptr, false, width).y;
    return std::min(text, ImGui::GetTextLineHeight() * kStatusLines);
}

Outcome DrawButtons(WindowState* s)
{
    Outcome outcome = Outcome::Open;
    if (Button(s, "Defaults", "Put the controls back to their defaults; nothing is stored until Save"))
        SheetDefaults(&s->sheet);
    ImGui::SameLine();
    if (Button(s, "Preview full screen",
               "Run the screen saver full screen as the controls are now, before Save; a key, a click or moving "
               "the pointer ends it")) {
        std::string error;
        if (!StartFullScreenPreview(&s->fullScreen, &s->sheet, ExecutableFolder() + "/tarvo", &error))
            s->message = "no full-screen preview: " + error;
    }
    // without a web host there is no page to open
    if (!s->webUrl.empty()) {
        ImGui::SameLine();
        if (Button(s, "Web page", "Open Tarvo's web page in the browser")) {
            if (s->browserPid <= 0) s->browserPid = StartProgram({"xdg-open", s->webUrl});
            if (s->browserPid <= 0) s->message = "xdg-open could not be started";
        }
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float pair = ImGui::CalcTextSize("Save").x + ImGui::CalcTextSize("Cancel").x + style.FramePadding.x * 4.0f +
                       style.ItemSpacing.x;
    ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - pair, ImGui::GetCursorPosX()));
    const auto save = [&] {
        if (Button(s, "Save", "Store the settings and close (Enter)")) {
            std::string error;
            if (SaveSheet(&s->sheet, s->store, &error)) outcome = Outcome::Saved;
            else s->message = "not saved: " + error;  // the window stays open, nothing is lost
        }
    };
    const auto cancel = [&] {
        if (Button(s, "Cancel", "Close without storing anything (Escape)")) outcome = Outcome::Cancelled;
    };
    if (s->buttonOrder == ButtonOrder::SaveThenCancel) {
        save();
        ImGui::SameLine();
        cancel();
    } else {
        cancel();
        ImGui::SameLine();
        save();
    }
    if (!s->message.empty()) {
        // a long message (a path and its reason) wraps rather than run off the window
        ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
        ImGui::BeginChild("status", ImVec2(0.0f, StatusHeight(*s)), false, ImGuiWindowFlags_NoScrollbar);
        ImGui::TextWrapped("%s", s->message.c_str());
        ImGui::EndChild();
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", s->message.c_str());
    }
    return outcome;
}

// Escape cancels and Enter saves, outside a text field and the chooser;
// Ctrl+Q closes, which is Cancel.
Outcome Keys(WindowState* s, bool typing)
{
    const ImGuiIO& io = ImGui::GetIO();
    // a drop-down list or the chooser takes Escape and Enter for itself; as
    // the previous frame left it, since ImGui closes a list on Escape first
    const bool popup = s->popupOpen;
    s->popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    if (s->chooser.open || popup) return Outcome::Open;
    if (io.KeyCtrl && GuiKeyPressed(GuiKey::Q)) return Outcome::Cancelled;
    if (typing) return Outcome::Open;
    if (GuiKeyPressed(GuiKey::Escape)) return Outcome::Cancelled;
    if (GuiKeyPressed(GuiKey::Enter)) {
        std::string error;
        if (SaveSheet(&s->sheet, s->store, &error)) return Outcome::Saved;
        s->message = "not saved: " + error;
    }
    return Outcome::Open;
}

// The panel's width in the interface's units.
float PanelWidth(const WindowState& s)
{
    const float display = ImGui::GetIO().DisplaySize.x;
    if (s.folded) return kFoldedWidth * s.scale;
    return std::min(kPanelWidth * s.scale, std::max(display * 0.6f, 280.0f * s.scale));
}

Outcome DrawPanel(WindowState* s, bool previewAvailable)
{
    const bool typing = ImGui::GetIO().WantTextInput;  // as the previous frame left it
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = PanelWidth(*s);
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - width, viewport->WorkPos.y));
    ImGui::SetNextWindowSize(ImVec2(width, viewport->WorkSize.y));
    ImGui::Begin(kWindowTitle, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    Outcome outcome = Outcome::Open;
    if (s->folded) {
        if (Button(s, "<", nullptr)) s->folded = false;
        Tip("Show the controls again");
        ImGui::End();
        return Keys(s, typing);
    }
    if (Button(s, ">", nullptr)) s->folded = true;
    Tip("Fold the controls away to see the whole scene");
    ImGui::SameLine();
    ImGui::TextUnformatted("Tarvo settings");
    if (previewAvailable) {
        ImGui::SameLine(ImGui::GetContentRegionMax().x - ImGui::GetFrameHeight() -
                        ImGui::CalcTextSize("Animate").x - ImGui::GetStyle().ItemInnerSpacing.x);
        Checkbox(s, "Animate", &s->previewOn, "Run the preview beside the controls; uncheck to save the processor's work");
    }
    ImGui::Separator();

    const float footer = ImGui::GetFrameHeightWithSpacing() +
                         (s->message.empty() ? 0.0f : StatusHeight(*s) + ImGui::GetStyle().ItemSpacing.y) +
                         ImGui::GetStyle().ItemSpacing.y * 2.0f;
    if (ImGui::BeginChild("controls", ImVec2(0, -footer), false)) {
        DrawCarsSection(s);
        DrawGroundSection(s);
        DrawScreensSection(s);
        DrawMoreCarTypes(s);
    }
    ImGui::EndChild();
    ImGui::Separator();
    outcome = DrawButtons(s);
    DrawChooser(s);
    ImGui::End();
    if (outcome == Outcome::Open) outcome = Keys(s, typing);
    return outcome;
}

// Where the window's icon was installed beside the program's shared files.
std::string IconFile()
{
    return DefaultResourceFolder() + "../icons/hicolor/64x64/apps/tarvo.png";
}

}  // namespace

int RunSettingsWindow(const Options& options)
{
    // what the run says from here on shows at the bottom of the window too
    StatusLine statusLine;
    auto state = std::make_unique<WindowState>();
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    state->buttonOrder = DesktopButtonOrder(desktop != nullptr ? desktop : "");
    state->downloads.webHostOverride = options.overrides.Text(Setting::WebHost);
    SettingsStore store(SettingsFilePath());
    state->store = &store;
    std::string warning;
    if (!store.Load(&warning)) state->message = warning;
    SettingsSheet& sheet = state->sheet;
    sheet.resourceFolder = options.dataDir.empty() ? DefaultResourceFolder() : options.dataDir;
    sheet.defaultCarFolder = UserCarFolder(true);
    ReadSheet(&store, &sheet, &state->message);
    const auto& webHost = options.overrides.Text(Setting::WebHost);
    state->webUrl = WebPageUrl(webHost ? *webHost : sheet.webHost);  // --web-host serves this run

    GuiWindowRequest request;
    request.title = kWindowTitle;
    request.windowClass = kWindowClass;
    request.iconPng = IconFile();
    request.fontFile = kFontFile;
    // the names and folders shown, in whatever script they are written
    for (int e = 0; sheet.catalogue != nullptr && e < sheet.rowCount; ++e)
        request.shownText += std::string(sheet.catalogue->dataList[e].name) + sheet.catalogue->dataList[e].fileName;
    request.shownText += std::string(sheet.controls.carFolder) + sheet.controls.bgPath;
    std::vector<CapturedScreen> screen;
    std::string noScreen;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') ReadScreenBeforeViews(&screen, &noScreen);
    std::string error;
    GuiWindow* const window = OpenGuiWindow(request, &error);
    if (window == nullptr) {
        Say(error);
        return 1;
    }
    state->window = window;
    state->scale = GuiScale(window);
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.11f, 0.12f, 0.14f, 1.0f);

    auto jobs = std::make_unique<JobQueue>();
    const std::string cache = CacheFolder();
    auto thumbnails = std::make_unique<CarThumbnails>(cache.empty() ? cache : cache + "thumbnails/", jobs.get());
    state->thumbnails = thumbnails.get();

    PreviewArea area;
    area.window = GuiSurface(window);
    area.window.GetSize(&area.width, &area.height);
    HostSurface areaSurface = AreaSurface(&area);
    PreviewServices services;
    services.surface = &areaSurface;
    services.resourceFolder = sheet.resourceFolder;
    services.desktopPicture = PreviewDesktopPicture;
    services.desktopUser = &areaSurface;
    state->screenShown = !screen.empty();
    if (!screen.empty()) {
        services.captureScreen = PreviewCapture;
        services.captureUser = &screen;
    }
    auto preview = std::make_unique<SettingsPreview>();
    const bool previewAvailable = preview->Start(services, PreviewFromSheet(sheet));
    int reportedBuilds = -1;

    Outcome outcome = Outcome::Open;
    bool settled = true;
    bool busy = true;
    bool thumbnailsLeft = true;
    int frames = 0;
    size_t shownNames = 0;
    while (outcome == Outcome::Open &&
           BeginGuiFrame(window, busy ? kPreviewFrameMs : kIdleWaitMs, busy ? kPreviewFrameMs : 0)) {
        state->walk.BeginFrame(GuiTabPressed(window), state->chooser.open);
        if (std::optional<std::string> said = statusLine.Take()) state->message = std::move(*said);
        int drawableWidth = 0, drawableHeight = 0;
        area.window.GetSize(&drawableWidth, &drawableHeight);
        const float pixels = ImGui::GetIO().DisplayFramebufferScale.x;
        area.width = std::max(drawableWidth - static_cast<int>(PanelWidth(*state) * pixels), 1);
        area.height = std::max(drawableHeight, 1);
        glViewport(0, 0, drawableWidth, drawableHeight);
        glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const bool animating = previewAvailable && state->previewOn;
        if (animating) {
            preview->Follow(PreviewFromSheet(sheet), settled);
            preview->Frame();
            const TarvoView* view = preview->view();
            // the preview's state for whoever asked (--stats), each time its world is set up anew
            if (!options.statsPath.empty() && view->ssMain != nullptr && view->ssMain->worldReady &&
                reportedBuilds != preview->worldBuilds()) {
                reportedBuilds = preview->worldBuilds();
                if (!WriteSceneStats(view->ssMain, options.statsPath, &error)) Say(error);
            }
        }
        outcome = DrawPanel(state.get(), previewAvailable);
        // names that came later (a catalogue's entries, a car type installed) in their own script
        const size_t names = state->downloads.catalogue.menu.items.size() + static_cast<size_t>(sheet.rowCount);
        if (names != shownNames) {
            shownNames = names;
            std::string text;
            for (const std::string& item : state->downloads.catalogue.menu.items) text += item;
            for (int e = 0; sheet.catalogue != nullptr && e < sheet.rowCount; ++e) text += sheet.catalogue->dataList[e].name;
            ShowGuiText(window, text);
        }
        settled = !ImGui::IsAnyItemActive();
        // --snapshot: the window's picture once the thumbnails are in and the
        // cars have driven a little, then the window closes storing nothing
        const bool snapshot = !options.snapshotPath.empty() && !thumbnailsLeft && ++frames > kSnapshotFrames;
        if (!EndGuiFrame(window, false, snapshot ? options.snapshotPath : std::string(), &error)) Say(error);
        if (snapshot) outcome = Outcome::Cancelled;
        // between frames, on the window's context: what the next frame clears
        thumbnailsLeft = thumbnails->Step();
        busy = animating || thumbnailsLeft || jobs->Busy();
        if (state->browserPid > 0 && ProgramEnded(state->browserPid)) state->browserPid = -1;
        FullScreenPreviewRunning(&state->fullScreen);  // an ended one leaves no folder behind
        if (state->portal.Poll() == PortalFolderChoice::State::Chosen)
            TakeFolder(state.get(), state->portalKind, state->portal.folder());
    }
    // closing the window, SIGTERM and Escape all end as Cancel: nothing more is stored
    EndFullScreenPreview(&state->fullScreen);
    area.window.MakeCurrent();
    preview.reset();  // while the window's context is still there
    thumbnails.reset();
    jobs.reset();
    CloseGuiWindow(window);
    return 0;
}
