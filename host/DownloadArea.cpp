// The download area: its transfers through the job queue (the fetch, and a
// car's check and install, on a worker; the catalogue's check steps on the
// frame thread) and its controls.
#include "host/DownloadArea.h"

#include "data/Catalogue.h"
#include "host/CarInstaller.h"
#include "host/ControlTip.h"
#include "host/FocusWalk.h"
#include "host/GuiFocus.h"
#include "host/SettingsSheet.h"
#include "platform/GuiWindow.h"
#include "platform/SettingsStore.h"

#include "platform/BoundedDecode.h"

#include <GL/gl.h>
#include <imgui.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A text longer than the field is cut to size - 1 bytes and still ended with a NUL. The cut counts
// bytes, so unlike CutText it may fall inside a UTF-8 character.
void CopyField(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// From 1 MiB up one decimal is shown, below that whole KiB: 1572864 bytes give "1.5 MiB", 2048
// give "2 KiB", and 300 give "0 KiB".
std::string SizeText(uint64_t bytes)
{
    char text[32];
    if (bytes >= (1u << 20)) std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1u << 20));
    else std::snprintf(text, sizeof text, "%.0f KiB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// The pointer leads into the sheet itself, so it holds only while the sheet's text stays as it is.
// Callers compare it or copy it at once.
const char* CarFolderOf(const SettingsSheet& sheet)
{
    return sheet.controls.carFolder[0] != '\0' ? sheet.controls.carFolder : sheet.defaultCarFolder.c_str();
}

// Needs the window's GL context, so it may run only on the frame thread. A picture never drawn has
// texture 0 and nothing to delete.
void DropThumbnails(DownloadArea* area)
{
    for (DownloadArea::Thumbnail& thumbnail : area->thumbnails)
        if (thumbnail.texture != 0) glDeleteTextures(1, &thumbnail.texture);
    area->thumbnails.clear();
}

// The picture the host may keep beside a car file: its address with .png
// for .car; "" when the address does not end so.
std::string ThumbnailAddress(const std::string& carUrl)
{
    const size_t query = carUrl.find_first_of("?#");
    const std::string path = carUrl.substr(0, query);
    // Without this, size() - 4 would wrap round for a short path and substr would throw.
    if (path.size() < 4) return "";
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending != ".car") return "";
    return path.substr(0, path.size() - 4) + ".png" + (query == std::string::npos ? "" : carUrl.substr(query));
}

// Gathers names and addresses on the frame thread, then fetches them one after another in a single
// job. The job's number is not kept and transfer stays None, so the controls remain usable and the
// Cancel button does not concern it.
void FetchThumbnails(DownloadArea* area)
{
    const DownloadCatalogue& d = area->catalogue;
    std::vector<std::pair<std::string, std::string>> wanted;  // name, address
    for (uint32_t k = 0; k < d.numDownloads; ++k) {
        std::string url, why;
        if (!CarAddress(d.catalogueUrl, d.downloadData[k].url, &url, &why)) continue;
        const std::string picture = ThumbnailAddress(url);
        if (!picture.empty()) wanted.push_back({d.downloadData[k].name, picture});
    }
    // Counted up even when nothing is wanted, so that pictures still under way for an earlier list
    // are dropped in that case too.
    const uint64_t round = ++area->thumbnailRound;
    if (wanted.empty()) return;
    FetchLimits limits = area->catalogueLimits;
    limits.maxBytes = 1u << 20;  // a thumbnail, not a poster
    // The worker uses only the copies it captured. The area pointer is passed on to the
    // completion, which alone touches the area.
    area->jobs->Post([area, wanted, limits, round](const std::atomic<bool>& cancelled) {
        auto got = std::make_shared<std::vector<DownloadArea::Thumbnail>>();
        for (const auto& [name, url] : wanted) {
            if (cancelled) break;
            const FetchResult fetched = FetchUrl(url, limits, &cancelled, nullptr);
            if (!fetched.ok) continue;  // no picture beside this car: its name alone
            DecodedPicture picture;
            std::string error;
            // outside bytes: decoded in a bounded process of their own
            if (DecodePictureBounded(fetched.body.data(), fetched.body.size(), nullptr, &picture, &error) !=
                DecodeEnd::Decoded)
                continue;
            DownloadArea::Thumbnail thumbnail;
            thumbnail.name = name;
            thumbnail.width = picture.width;
            thumbnail.height = picture.height;
            // The cast comes first so that the product is computed in size_t and not in int.
            thumbnail.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
            const int bytes = picture.bitsPerPixel / 8;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    // Source rows lie stride bytes apart, output rows are packed at four bytes a
                    // pixel. With width 3, 24 bits and stride 12, pixel x=1, y=1 is read at 12 + 3
                    // = 15 and written at (3 + 1) * 4 = 16. Pixels without an alpha byte become
                    // opaque.
                    const unsigned char* in = &picture.pixels[static_cast<size_t>(y) * picture.stride + x * bytes];
                    unsigned char* out = &thumbnail.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = bytes == 4 ? in[3] : 255;
                }
            got->push_back(std::move(thumbnail));
        }
        return JobQueue::Completion([area, got, round] {
            if (round != area->thumbnailRound) return;  // a later check's list is shown
            for (DownloadArea::Thumbnail& thumbnail : *got) area->thumbnails.push_back(std::move(thumbnail));
        });
    });
}

// Runs as a completion inside DeliverDownloads, which sets the sheet for that time. Without a
// sheet the installed catalogue is null and no entry is filtered out as installed.
void CatalogueArrived(DownloadArea* area, const FetchResult& result)
{
    CATALOGUE* const installed = area->sheet != nullptr ? area->sheet->catalogue.get() : nullptr;
    DownloadCatalogue& d = area->catalogue;
    CheckFetchedCatalogue(&d, result, installed);
    // a check that went through says what it found
    if (result.ok && d.catalogueUrl == result.finalUrl) {
        // The old list's textures go first; the fetch then starts a new round. An unreadable
        // answer from another address leaves catalogueUrl unchanged, so the list that was kept
        // also keeps its pictures.
        DropThumbnails(area);
        FetchThumbnails(area);
    }
    // A status left by the check, such as an error or a note of entries left out, takes precedence
    // over the count.
    if (!d.status.empty() || !result.ok) return;
    if (d.numDownloads == 0) d.status = "Nothing new: every car type of the catalogue is installed.";
    else if (d.numDownloads == 1) d.status = "1 car type you do not have yet is listed.";
    else d.status = std::to_string(d.numDownloads) + " car types you do not have yet are listed.";
}

// A car's fetch and install, both on the worker: the check decodes every
// paint, which may take seconds that no frame waits for.
struct CarOutcome {
    // The body is emptied on the worker after the install. On arrival only ok and error still
    // count, and installed means something only when ok is true.
    FetchResult fetched;
    InstallResult installed;
};

// A failed fetch or install changes only the status lines. The entry stays in the menu and can be
// chosen again.
void CarArrived(DownloadArea* area, const CarOutcome& outcome)
{
    DownloadCatalogue& d = area->catalogue;
    if (!outcome.fetched.ok) {
        d.status = "Not installed: " + area->carName + " could not be fetched.";
        d.detail = outcome.fetched.error;
        return;
    }
    const InstallResult& installed = outcome.installed;
    d.status = installed.message;
    d.detail = installed.ok ? installed.path : std::string();
    if (!installed.ok) return;
    // The entry is found again by name, and only the first match is removed. RemoveDownload moves
    // the later entries down by one, so the loop must not simply go on after it.
    for (uint32_t k = 0; k < d.numDownloads; ++k) {
        if (area->carName == d.downloadData[k].name) {
            RemoveDownload(&d, k);
            break;
        }
    }
    // Needs a sheet, which is set only while DeliverDownloads runs; completions must therefore be
    // delivered through that function.
    ChangeCarFolder(area->sheet);  // the car list shows the new type
    area->installedNow = true;
}

// There is one slot for a running transfer, and both callers check that it is None before they
// come here.
void PostFetch(DownloadArea* area, DownloadArea::Transfer kind, const std::string& url, const FetchLimits& limits)
{
    // Each transfer gets its own counters, shared with its worker. A cancelled fetch that is still
    // running then counts into its old object and not into the new bar.
    area->progress = std::make_shared<FetchProgress>();
    area->transfer = kind;
    const std::shared_ptr<FetchProgress> progress = area->progress;
    if (kind == DownloadArea::Transfer::Catalogue) {
        // the work keeps only copies: a stuck fetch may outlive the area
        area->job = area->jobs->Post([area, url, limits, progress](const std::atomic<bool>& cancelled) {
            const auto result = std::make_shared<FetchResult>(FetchUrl(url, limits, &cancelled, progress.get()));
            return JobQueue::Completion([area, result] {
                area->transfer = DownloadArea::Transfer::None;
                CatalogueArrived(area, *result);
            });
        });
        return;
    }
    // Folder and name are fixed when the download starts, so a car folder changed meanwhile does
    // not redirect it.
    const std::string folder = area->carFolder;
    const std::string name = area->carName;
    area->job = area->jobs->Post([area, url, limits, progress, folder, name](const std::atomic<bool>& cancelled) {
        const auto outcome = std::make_shared<CarOutcome>();
        outcome->fetched = FetchUrl(url, limits, &cancelled, progress.get());
        // The same cancel flag reaches the install, so a cancel can still be noticed after the
        // fetch has ended.
        if (outcome->fetched.ok) outcome->installed = InstallCarBytes(folder, url, name, outcome->fetched.body, &cancelled);
        outcome->fetched.body.clear();
        outcome->fetched.body.shrink_to_fit();  // up to 64 MiB, no longer needed
        return JobQueue::Completion([area, outcome] {
            // Cleared before the result is handled, so the area is idle again whichever way
            // CarArrived returns.
            area->transfer = DownloadArea::Transfer::None;
            CarArrived(area, *outcome);
        });
    });
}

// The window's Tab walk around one control, when there is a window.
class Walked {
public:
    Walked(FocusWalk* walk, bool textField) : walk_(walk)
    {
        if (walk_ != nullptr) walk_->Before(textField);
    }
    // Forgetting the walk makes a second call do nothing. Done can thus end the walk early, and
    // the destructor does not call After again.
    void Done()
    {
        if (walk_ != nullptr) walk_->After();
        walk_ = nullptr;
    }
    ~Walked() { Done(); }
    Walked(const Walked&) = delete;
    Walked& operator=(const Walked&) = delete;

private:
    FocusWalk* walk_;
};

bool WalkedButton(FocusWalk* walk, const char* label)
{
    // The destructor runs once Button has returned, so After follows the button without a call of
    // its own.
    Walked walked(walk, false);
    return ImGui::Button(label);
}

}  // namespace

DownloadArea::DownloadArea()
    : catalogueLimits(CatalogueFetchLimits()), carLimits(CarFetchLimits()), jobs(std::make_unique<JobQueue>())
{
    // Gives the menu its disabled "None" item before the first check, so the list is never drawn
    // empty.
    FillDownloadMenu(&catalogue);
}

// The queue is ended here, while every other member still exists, because its completions point
// into the area.
DownloadArea::~DownloadArea() { jobs.reset(); }

void StartDownloadArea(DownloadArea* area, const SettingsSheet& sheet)
{
    // An override that is set wins even when it is empty. It reaches the store only if the user
    // edits the field.
    CopyField(area->webHost, sizeof area->webHost, area->webHostOverride ? *area->webHostOverride : sheet.webHost);
    area->carFolder = CarFolderOf(sheet);
    area->started = true;
}

bool configureSheet_checkdownloads(DownloadArea* area)
{
    const std::string url = CatalogueUrl(area->webHost);
    if (url.empty() || area->transfer != DownloadArea::Transfer::None) return false;
    area->catalogue.status = "Checking for downloads...";
    area->catalogue.detail = url;
    PostFetch(area, DownloadArea::Transfer::Catalogue, url, area->catalogueLimits);
    return true;
}

bool configureSheet_download(DownloadArea* area, int item)
{
    DownloadCatalogue& d = area->catalogue;
    // Also refuses the "None" item: its index is 0, but numDownloads is 0 as well.
    if (area->transfer != DownloadArea::Transfer::None || item < 0 || static_cast<uint32_t>(item) >= d.numDownloads)
        return false;
    const DOWNLOADDATA& entry = d.downloadData[item];
    std::string url, why;
    area->carName = entry.name;
    // A relative address is resolved against the place the list came from, not against the web
    // host field, which may have been edited since.
    if (!CarAddress(d.catalogueUrl, entry.url, &url, &why)) {
        d.status = "Not installed: " + area->carName + " has no address Tarvo fetches.";
        d.detail = why;
        return false;
    }
    d.status = "Downloading " + area->carName + "...";
    d.detail = url;
    PostFetch(area, DownloadArea::Transfer::Car, url, area->carLimits);
    return true;
}

void CancelDownloadTransfer(DownloadArea* area)
{
    if (area->transfer == DownloadArea::Transfer::None) return;
    area->jobs->Cancel(area->job);
    // The cancelled job's completion will not reset this, so it is done here; otherwise the
    // controls would stay disabled.
    area->transfer = DownloadArea::Transfer::None;
    area->catalogue.status = "Cancelled.";
    area->catalogue.detail.clear();
}

bool DeliverDownloads(DownloadArea* area, SettingsSheet* sheet)
{
    area->sheet = sheet;
    if (area->carFolder != CarFolderOf(*sheet)) area->carFolder = CarFolderOf(*sheet);  // compared without a copy
    // Cleared before the delivery and set by CarArrived during it, so the result speaks of this
    // call only.
    area->installedNow = false;
    area->jobs->DeliverFinished();
    area->sheet = nullptr;
    return area->installedNow;
}

bool DrawDownloadArea(DownloadArea* area, SettingsSheet* sheet, SettingsStore* store, FocusWalk* walk, bool visible)
{
    if (!area->started) StartDownloadArea(area, *sheet);
    const bool installed = DeliverDownloads(area, sheet);
    if (!visible) return installed;
    DownloadCatalogue& d = area->catalogue;
    // Read once, after the delivery and before the buttons. A transfer started by a press in this
    // frame shows its bar in the next one.
    const bool busy = area->transfer != DownloadArea::Transfer::None;

    ImGui::PushID("downloads");
    ImGui::TextUnformatted("Web host");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::BeginDisabled(busy);
    {
        Walked walked(walk, true);
        ImGui::InputTextWithHint("##webhost", "https://... or file:///...", area->webHost, sizeof area->webHost,
                                 ImGuiInputTextFlags_AutoSelectAll);
    }
    // kept in the store with the other settings; written by Save
    if (ImGui::IsItemDeactivatedAfterEdit() && store != nullptr) store->SetString("WebHost", area->webHost);
    ImGui::EndDisabled();
    Tip("The address under which the catalogue of further car types is served: https://, http:// or file:// "
            "(a shared folder). Tarvo reads its mac/zips/tarvo/carTypes.plist");

    const bool noHost = CatalogueUrl(area->webHost).empty();
    ImGui::BeginDisabled(busy || noHost);
    if (WalkedButton(walk, "Check for downloads")) configureSheet_checkdownloads(area);
    ImGui::EndDisabled();
    Tip(noHost ? "Set a web host first: Tarvo has no server of its own"
                   : "Fetch the catalogue and list the car types you do not have yet");

    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
    ImGui::BeginDisabled(!d.menu.enabled || busy);
    const int count = static_cast<int>(d.menu.items.size());
    Walked walkedCombo(walk, false);
    const auto itemText = [](void* user, int i) {
        return static_cast<DownloadArea*>(user)->catalogue.menu.items[static_cast<size_t>(i)].c_str();
    };
    // each entry with its picture where the host has one, else its name alone
    const auto itemPicture = [](void* user, int i) {
        auto* self = static_cast<DownloadArea*>(user);
        // The picture is two text lines high and 16:10 in shape: a line of 13 pixels gives 26 by
        // 41.6. Pictures of another shape are stretched to it.
        const float height = ImGui::GetTextLineHeight() * 2.0f;
        const float width = height * 16.0f / 10.0f;
        for (DownloadArea::Thumbnail& t : self->thumbnails) {
            if (t.name != self->catalogue.menu.items[static_cast<size_t>(i)]) continue;
            // The texture is made at the first draw because the worker has no GL context. Once GL
            // holds its copy the pixels are freed, and the texture number keeps this from running
            // again.
            if (t.texture == 0 && !t.rgba.empty()) {
                glGenTextures(1, &t.texture);
                glBindTexture(GL_TEXTURE_2D, t.texture);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
                t.rgba.clear();
                t.rgba.shrink_to_fit();
            }
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.texture)), ImVec2(width, height));
            return;
        }
        ImGui::Dummy(ImVec2(width, height));  // the names stay in one column
    };
    // Without any picture the list gets no picture function, and so no blank column. The + turns
    // the lambda into a plain pointer, which the choice against nullptr needs.
    const bool pictures = !area->thumbnails.empty();
    ChoiceList("##available", &d.menu.selected, count, itemText, area, GuiKeyPressed(GuiKey::Enter),
               pictures ? +itemPicture : nullptr);
    walkedCombo.Done();  // the walk takes the combo, not the items of its open list
    ImGui::SameLine();
    if (WalkedButton(walk, "Download")) configureSheet_download(area, d.menu.selected);
    ImGui::EndDisabled();
    Tip("Fetch the chosen car type, check it and install it into your car folder");

    if (busy) {
        const uint64_t got = area->progress->received.load();
        const uint64_t expected = area->progress->expected.load();
        // An expected size of 0 means it is not known: the bar stays empty and only the amount
        // received is shown. 524288 of 2097152 bytes give 0.25 and "512 KiB of 2.0 MiB".
        const float fraction = expected > 0 ? static_cast<float>(static_cast<double>(got) / static_cast<double>(expected)) : 0.0f;
        const std::string text = SizeText(got) + (expected > 0 ? " of " + SizeText(expected) : std::string());
        ImGui::ProgressBar(fraction, ImVec2(ImGui::GetContentRegionAvail().x * 0.7f, 0.0f), text.c_str());
        ImGui::SameLine();
        if (WalkedButton(walk, "Cancel##download")) CancelDownloadTransfer(area);
    }
    // Passed through "%s" because names and reasons may contain percent signs, which would
    // otherwise be read as formats.
    if (!d.status.empty()) ImGui::TextWrapped("%s", d.status.c_str());
    if (!d.detail.empty()) ImGui::TextDisabled("%s", d.detail.c_str());
    // a new status (a check's count, a download's progress or result) is
    // scrolled into view: the area sits at the bottom of the panel
    if (d.status != area->shownStatus) {
        area->shownStatus = d.status;
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::PopID();
    return installed;
}
