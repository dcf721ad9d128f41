// The settings window's drawing with Dear ImGui over a live preview of the
// scene: every stored setting, the car types with Select all / Select none,
// the two folders with a small folder browser, and Save, Cancel, Defaults and
// the web page. The logic is the sheet's; the preview is a view of its own.
#include "host/SettingsWindow.h"

#include "data/CarData.h"
#include "host/DesktopPicture.h"
#include "host/SettingsSheet.h"
#include "host/TarvoView.h"
#include "image/Pics.h"
#include "platform/GuiWindow.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "world/MainClass.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIdleWaitMs = 100;
constexpr int kPreviewFrameMs = 28;  // the screen saver's own 1/35 s
const char* const kPictureChooserTitle = "Select Folder To Load Random Background Images From";
const char* const kCarChooserTitle = "Select Car Data Folder";

enum class Chooser { None, Pictures, Cars };

// The folder browser inside the window: one folder at a time, its
// sub-folders listed; the listing is made again only when the user moves.
struct FolderBrowser {
    Chooser target = Chooser::None;
    bool openRequested = false;
    char current[kPathSize] = {};
    std::vector<std::string> folders;
    int matching = 0;
    bool readable = false;
};

enum class Outcome { Open, Saved, Cancelled };

struct WindowState {
    SettingsSheet sheet;
    SettingsStore* store = nullptr;
    FolderBrowser browser;
    std::string message;  // the last warning or error, shown at the bottom
    std::string webUrl;
    int browserPid = -1;
};

// The scene under the controls, drawn by a view of its own into the window's
// context before ImGui draws. It shows the stored settings; only the tiling
// follows its check box at once, as a saved sheet changes a running view.
struct Preview {
    HostSurface surface;
    std::unique_ptr<TarvoView> view;
    int width = 0;
    int height = 0;
    bool on = true;
};

// The preview has no screen of its own to capture, so a capture choice shows
// the desktop picture, as the screen saver does when its capture yields nothing.
std::string PreviewDesktopPicture(void* user, int screenNumber)
{
    DesktopScreen screen;
    screen.monitorIndex = screenNumber;
    static_cast<const HostSurface*>(user)->GetSize(&screen.width, &screen.height);
    return FindDesktopPicture(screen);
}

void StartPreview(GuiWindow* window, SettingsStore* store, const SettingsSheet& sheet, Preview* p)
{
    p->surface = GuiSurface(window);
    ViewServices services;
    services.surface = &p->surface;
    services.store = store;
    services.resourceFolder = sheet.resourceFolder;
    if (services.resourceFolder.empty() || services.resourceFolder.back() != '/') services.resourceFolder += '/';
    services.userCarFolder = sheet.defaultCarFolder;
    services.desktopPicture = PreviewDesktopPicture;
    services.desktopUser = &p->surface;
    p->surface.GetSize(&p->width, &p->height);
    p->view = std::make_unique<TarvoView>(services);
    if (!p->view->initWithFrame({0.0, 0.0, static_cast<double>(p->width), static_cast<double>(p->height)}, true)) {
        p->view.reset();
        return;
    }
    p->view->startAnimation();
}

void DrawPreview(Preview* p, const SheetControls& c)
{
    int width = 0, height = 0;
    p->surface.GetSize(&width, &height);
    if (width != p->width || height != p->height) {
        p->width = width;
        p->height = height;
        p->view->setFrameSize(width, height);
    }
    p->view->mySettings.TILEBG = c.tileBG;
    p->view->animateOneFrame();
}

void Relist(FolderBrowser* b)
{
    const std::vector<const char*> cars = {".car"};
    b->readable = ListFolder(b->current, cars, &b->folders, &b->matching);
    // the pictures the random choice would draw from, subfolders included
    if (b->target == Chooser::Pictures) b->matching = CountPictureFiles(b->current);
}

void OpenBrowser(FolderBrowser* b, Chooser target, const char* start)
{
    b->target = target;
    b->openRequested = true;
    std::snprintf(b->current, sizeof b->current, "%s", start[0] != '\0' ? start : "/");
    Relist(b);
}

void EnterFolder(FolderBrowser* b, const std::string& name)
{
    const size_t n = std::strlen(b->current);
    std::snprintf(b->current + n, sizeof b->current - n, "%s%s/", n > 0 && b->current[n - 1] == '/' ? "" : "/",
                  name.c_str());
    Relist(b);
}

void LeaveFolder(FolderBrowser* b)
{
    size_t n = std::strlen(b->current);
    while (n > 1 && b->current[n - 1] == '/') --n;
    while (n > 1 && b->current[n - 1] != '/') --n;
    b->current[n] = '\0';
    Relist(b);
}

// The chosen folder as the user picked it, without a final '/' (except "/").
void TakeChoice(WindowState* s)
{
    FolderBrowser& b = s->browser;
    size_t n = std::strlen(b.current);
    while (n > 1 && b.current[n - 1] == '/') --n;
    SheetControls& c = s->sheet.controls;
    if (b.target == Chooser::Pictures) {
        std::snprintf(c.bgPath, sizeof c.bgPath, "%.*s", static_cast<int>(n), b.current);
    } else {
        std::snprintf(c.carFolder, sizeof c.carFolder, "%.*s", static_cast<int>(n), b.current);
        ChangeCarFolder(&s->sheet);
    }
}

void DrawBrowser(WindowState* s)
{
    FolderBrowser& b = s->browser;
    const char* const title = b.target == Chooser::Pictures ? kPictureChooserTitle : kCarChooserTitle;
    if (b.openRequested) {
        ImGui::OpenPopup(title);
        b.openRequested = false;
    }
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.8f, size.y * 0.7f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr)) return;
    ImGui::TextUnformatted(b.current);
    if (ImGui::Button("Up")) LeaveFolder(&b);
    ImGui::SameLine();
    if (!b.readable) ImGui::TextUnformatted("this folder cannot be read");
    else if (b.target == Chooser::Pictures) ImGui::Text("%d pictures here and in its subfolders", b.matching);
    else ImGui::Text("%d car files here", b.matching);
    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    if (ImGui::BeginChild("folders", ImVec2(0, -footer), true)) {
        int entered = -1;
        for (int i = 0; i < static_cast<int>(b.folders.size()); ++i) {
            if (ImGui::Selectable(b.folders[static_cast<size_t>(i)].c_str(), false, ImGuiSelectableFlags_AllowDoubleClick))
                entered = i;
        }
        // the listing is replaced only after the loop that reads it
        if (entered >= 0) EnterFolder(&b, b.folders[static_cast<size_t>(entered)]);
    }
    ImGui::EndChild();
    if (ImGui::Button("Choose")) {
        TakeChoice(s);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel##browser")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void DrawCarList(WindowState* s)
{
    SettingsSheet& sheet = s->sheet;
    ImGui::TextUnformatted("Car types (selected ones take part)");
    const float footer = 4.0f * ImGui::GetFrameHeightWithSpacing() + 2.0f * ImGui::GetTextLineHeightWithSpacing();
    if (ImGui::BeginChild("cars", ImVec2(0, -footer), true)) {
        if (sheet.world == nullptr || sheet.rowCount == 0) ImGui::TextDisabled("no car types found");
        for (int e = 0; sheet.world != nullptr && e < sheet.rowCount; ++e) {
            ImGui::PushID(e);
            ImGui::Selectable(sheet.world->dataList[e].name, &sheet.rows[e]);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (ImGui::Button("Select all")) SelectAllRows(&sheet, true);
    ImGui::SameLine();
    if (ImGui::Button("Select none")) SelectAllRows(&sheet, false);
}

Outcome DrawSheet(WindowState* s, Preview* preview)
{
    SheetControls& c = s->sheet.controls;
    Outcome outcome = Outcome::Open;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::Begin("Tarvo settings", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);

    ImGui::Checkbox("Main monitor only", &c.mainMonitorOnly);
    ImGui::SameLine(ImGui::GetContentRegionAvail().x * 0.5f);
    ImGui::Checkbox("Sky", &c.wantSky);
    ImGui::Combo("Ground", &c.bgType, "Screen capture\0Desktop picture\0Random picture from a folder\0");
    ImGui::Combo("Detail", &c.bgRes, "512\0" "1024\0" "Largest\0");
    ImGui::Checkbox("Tile the ground", &c.tileBG);

    ImGui::BeginDisabled(!PictureFolderEnabled(c));
    ImGui::InputText("##bgpath", c.bgPath, sizeof c.bgPath);
    ImGui::SameLine();
    if (ImGui::Button("Picture folder...")) OpenBrowser(&s->browser, Chooser::Pictures, c.bgPath);
    ImGui::EndDisabled();

    ImGui::InputInt("Number of cars", &c.numCars);
    ImGui::InputInt("Car size (%)", &c.carSize);
    ImGui::InputInt("Skid marks", &c.numSkids, 100, 1000);
    ImGui::Separator();

    DrawCarList(s);
    ImGui::InputText("##carfolder", c.carFolder, sizeof c.carFolder);
    if (ImGui::IsItemDeactivatedAfterEdit()) ChangeCarFolder(&s->sheet);
    ImGui::SameLine();
    if (ImGui::Button("Car folder...")) OpenBrowser(&s->browser, Chooser::Cars, c.carFolder);
    ImGui::Separator();

    if (ImGui::Button("Save")) {
        std::string error;
        if (SaveSheet(&s->sheet, s->store, &error)) outcome = Outcome::Saved;
        else s->message = "not saved: " + error;  // the window stays open, nothing is lost
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) outcome = Outcome::Cancelled;
    ImGui::SameLine();
    if (ImGui::Button("Defaults")) SheetDefaults(&s->sheet);
    ImGui::SameLine();
    ImGui::BeginDisabled(s->webUrl.empty());
    if (ImGui::Button("Web page")) {
        if (s->browserPid <= 0) s->browserPid = StartProgram({"xdg-open", s->webUrl});
        if (s->browserPid <= 0) s->message = "xdg-open could not be started";
    }
    ImGui::EndDisabled();
    if (preview->view != nullptr) {
        ImGui::SameLine();
        ImGui::Checkbox("Preview", &preview->on);
    }
    if (!s->message.empty()) ImGui::TextWrapped("%s", s->message.c_str());

    DrawBrowser(s);
    ImGui::End();
    return outcome;
}

}  // namespace

int RunSettingsWindow(const Options& options)
{
    auto state = std::make_unique<WindowState>();
    SettingsStore store(SettingsFilePath());
    state->store = &store;
    std::string warning;
    if (!store.Load(&warning)) state->message = warning;
    SettingsSheet& sheet = state->sheet;
    sheet.resourceFolder = options.dataDir.empty() ? DefaultResourceFolder() : options.dataDir;
    sheet.defaultCarFolder = UserCarFolder(true);
    ReadSheet(&store, &sheet, &state->message);
    state->webUrl = WebPageUrl(sheet.webHost);

    std::string error;
    GuiWindow* const window = OpenGuiWindow("Tarvo settings", 760, 720, &error);
    if (window == nullptr) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 1;
    }
    auto preview = std::make_unique<Preview>();
    StartPreview(window, &store, sheet, preview.get());
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_ChildBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.45f);

    Outcome outcome = Outcome::Open;
    bool previewing = preview->view != nullptr && preview->on;
    while (outcome == Outcome::Open && BeginGuiFrame(window, previewing ? kPreviewFrameMs : kIdleWaitMs,
                                                     previewing ? kPreviewFrameMs : 0)) {
        if (previewing) DrawPreview(preview.get(), sheet.controls);
        // the scene shows through the controls
        style.Colors[ImGuiCol_WindowBg].w = previewing ? 0.55f : 1.0f;
        outcome = DrawSheet(state.get(), preview.get());
        EndGuiFrame(window, !previewing);
        if (state->browserPid > 0 && ProgramEnded(state->browserPid)) state->browserPid = -1;
        previewing = preview->view != nullptr && preview->on;
    }
    preview->view.reset();  // while the window's context is still there
    CloseGuiWindow(window);
    return 0;
}
