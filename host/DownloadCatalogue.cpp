// The download check's steps on a fetched catalogue: parse, split, filter
// against the user's car folder, and the menu and status line they leave.
#include "host/DownloadCatalogue.h"

#include "data/Catalogue.h"
#include "host/CarInstaller.h"
#include "data/PropertyList.h"
#include "platform/WebFetch.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

const char* const kCataloguePath = "/mac/zips/tarvo/carTypes.plist";
const char* const kNoConnectionText = "Error! Could not connect to the server!";
const char* const kTooSlowText = "Error! The server did not answer in time.";
const char* const kNoCatalogueText = "Error! The server has no catalogue there.";
const char* const kNoDownloadsText = "None";

namespace {

constexpr size_t kNameChars = sizeof(DOWNLOADDATA::name) - 1;
constexpr size_t kUrlChars = sizeof(DOWNLOADDATA::url) - 1;

// out needs room for maxChars + 1 bytes, which is why the two limits above are one less than their
// arrays.
void CopyCut(char* out, size_t maxChars, const std::string& text)
{
    const std::string cut = CutText(text, maxChars);
    std::memcpy(out, cut.data(), cut.size());
    out[cut.size()] = '\0';
}

std::string Plural(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The answer opens, past white space, with an HTML doctype or <html>.
bool LooksLikeWebPage(const std::vector<uint8_t>& body)
{
    size_t i = 0;
    while (i < body.size() && std::isspace(body[i]) != 0) ++i;
    for (const char* opening : {"<!doctype html", "<html"}) {
        const size_t n = std::strlen(opening);
        if (body.size() - i < n) continue;
        bool same = true;
        for (size_t k = 0; k < n && same; ++k) same = std::tolower(body[i + k]) == opening[k];
        if (same) return true;
    }
    return false;
}

}  // namespace

DownloadCatalogue::DownloadCatalogue() = default;
DownloadCatalogue::~DownloadCatalogue() { Cleanup(); }

void DownloadCatalogue::Cleanup()
{
    delete[] downloadData;
    downloadData = nullptr;
    numDownloads = 0;
    refused.clear();
}

std::string CatalogueUrl(const std::string& webHost)
{
    std::string base = webHost;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return "";
    return base + kCataloguePath;
}

std::string CutText(const std::string& text, size_t maxBytes)
{
    // Past this test text[n] is a valid index. For "aé" (3 bytes) cut to 2, text[2] is a
    // continuation byte, so n drops to 1 and "a" is returned.
    if (text.size() <= maxBytes) return text;
    size_t n = maxBytes;
    // back off over continuation bytes to the start of the character that is cut
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

bool ReadCatalogueStrings(const uint8_t* bytes, size_t size, std::vector<std::string>* strings, int* notStrings,
                          size_t* beyond, std::string* error)
{
    strings->clear();
    *notStrings = 0;
    *beyond = 0;
    PlistValue root;
    if (!ReadPropertyList(bytes, size, &root, error)) return false;
    if (root.kind != PlistValue::Kind::Array) {
        *error = std::string("the catalogue is ") + PlistKindName(root.kind) + ", not an array of car types";
        return false;
    }
    // The limit is applied before the kinds are looked at, so non-strings use it up too: 10003
    // items set *beyond to 3, and *notStrings counts among the first 10000 only.
    if (root.items.size() > kMaxCatalogueItems) {
        *beyond = root.items.size() - kMaxCatalogueItems;
        root.items.erase(root.items.begin() + kMaxCatalogueItems, root.items.end());
    }
    for (PlistValue& item : root.items) {
        if (item.kind == PlistValue::Kind::String) strings->push_back(std::move(item.text));
        else ++*notStrings;
    }
    return true;
}

// Item k is entry k while the menu is enabled; the lone "None" stands for no entry. The selection
// returns to 0 because an old index could now name another entry or lie past the end.
void FillDownloadMenu(DownloadCatalogue* d)
{
    d->menu.items.clear();
    d->menu.selected = 0;
    for (uint32_t k = 0; k < d->numDownloads; ++k) d->menu.items.emplace_back(d->downloadData[k].name);
    d->menu.enabled = d->numDownloads > 0;
    if (d->numDownloads == 0) d->menu.items.emplace_back(kNoDownloadsText);
}

void CheckFetchedCatalogue(DownloadCatalogue* d, const FetchResult& fetched, CATALOGUE* installed)
{
    // 1. the fetch
    if (!fetched.ok) {
        d->status = fetched.tooSlow ? kTooSlowText : fetched.status >= 400 ? kNoCatalogueText : kNoConnectionText;
        d->detail = fetched.error;
        return;
    }
    // 2. the property list; a catalogue that cannot be read keeps the previous list too
    std::vector<std::string> strings;
    int notStrings = 0;
    size_t beyond = 0;
    std::string why;
    if (!ReadCatalogueStrings(fetched.body.data(), fetched.body.size(), &strings, &notStrings, &beyond, &why)) {
        d->status = "Error! The catalogue cannot be read.";
        // a web page where the catalogue should be (a host's error or login page)
        d->detail = LooksLikeWebPage(fetched.body) ? "the server sent a web page (HTML), not a car catalogue" : why;
        return;
    }
    d->Cleanup();
    d->numDownloads = static_cast<uint32_t>(strings.size());
    d->downloadData = new DOWNLOADDATA[strings.size()]();
    d->catalogueUrl = fetched.finalUrl;

    // 3. split and filter; k is the write index
    const bool filter = installed != nullptr && installed->dataList != nullptr && installed->numData > 0;
    int noAddress = 0;
    int refused = 0;
    uint32_t k = 0;
    for (const std::string& s : strings) {
        const size_t semicolon = s.find(';');
        // the address is all after the first ";": an address may hold ";" itself
        if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == s.size()) {
            ++noAddress;
            --d->numDownloads;
            continue;
        }
        DOWNLOADDATA& entry = d->downloadData[k];
        CopyCut(entry.name, kNameChars, s.substr(0, semicolon));
        CopyCut(entry.url, kUrlChars, s.substr(semicolon + 1));
        std::string address, refusal;
        if (!CarAddress(fetched.finalUrl, entry.url, &address, &refusal)) {
            // the install would refuse it (a file of this computer named by a server): not offered
            ++refused;
            --d->numDownloads;
            d->refused.emplace_back(entry.name, refusal);
            entry = DOWNLOADDATA{};
        } else if (filter && EntryInstalled(installed, fetched.finalUrl, entry)) {
            --d->numDownloads;  // installed already: the next string overwrites this entry
        } else {
            ++k;
        }
    }

    // 4. the menu
    FillDownloadMenu(d);
    d->status.clear();
    d->detail.clear();
    if (noAddress > 0 || notStrings > 0 || refused > 0) {
        std::string left;
        if (noAddress > 0) left = Plural(noAddress, "entry has", "entries have") + " no \"name;address\"";
        if (notStrings > 0)
            left += (left.empty() ? "" : "; ") + Plural(notStrings, "entry is", "entries are") + " not text";
        if (refused > 0)
            left += (left.empty() ? "" : "; ") + Plural(refused, "entry has an address", "entries have addresses") +
                    " Tarvo does not fetch";
        d->status = "Some catalogue entries were left out.";
        d->detail = left;
    }
    if (beyond > 0) {
        d->status = "The catalogue was cut to its first " + std::to_string(kMaxCatalogueItems) + " entries.";
        const std::string more = std::to_string(beyond) + " more were not read";
        d->detail = d->detail.empty() ? more : more + "; " + d->detail;
    }
}

bool EntryInstalled(CATALOGUE* installed, const std::string& catalogueUrl, const DOWNLOADDATA& entry)
{
    if (installed->DataFileExists(entry.name)) return true;
    // a car whose header names it otherwise than the catalogue does: the file
    // its address would be installed as is there already
    std::string address, why;
    if (!CarAddress(catalogueUrl, entry.url, &address, &why)) return false;
    std::string folder = installed->dataPath2;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    struct stat info = {};
    return stat((folder + CarFileNameFor(address, entry.name)).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RemoveDownload(DownloadCatalogue* d, uint32_t index)
{
    if (index >= d->numDownloads) return;
    // Later entries move down one place to keep catalogue order. Removing index 1 of 3 copies
    // entry 2 into place 1; the old copy in place 2 is then outside the count.
    for (uint32_t k = index; k + 1 < d->numDownloads; ++k) d->downloadData[k] = d->downloadData[k + 1];
    --d->numDownloads;
    FillDownloadMenu(d);
}
