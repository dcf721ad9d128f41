// The download catalogue of the settings window: the car types offered on the
// web host, read from a property list, without those the user's car folder
// already holds. In: the fetched catalogue and the installed car types; out:
// the entries, the pop-up menu's items and the status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FetchResult;
struct CATALOGUE;

// The catalogue's path on the web host, and the fixed texts of the area.
extern const char* const kCataloguePath;        // "/mac/zips/tarvo/carTypes.plist"
extern const char* const kNoConnectionText;     // "Error! Could not connect to the server!"
extern const char* const kTooSlowText;          // "Error! The server did not answer in time."
extern const char* const kNoCatalogueText;      // "Error! The server has no catalogue there."
extern const char* const kNoDownloadsText;      // "None"

// At most this many catalogue items are read: each entry takes 552 bytes, and
// a 1 MiB catalogue of tiny items would otherwise hold some 200000 of them.
constexpr size_t kMaxCatalogueItems = 10000;

// One catalogue entry.
struct DOWNLOADDATA {
    char name[40];   // at most 39 characters
    char url[512];   // at most 511 characters, as the catalogue gives it
};

// The pop-up menu as the window draws it.
struct DownloadMenu {
    std::vector<std::string> items;
    bool enabled = false;
    int selected = 0;
};

struct DownloadCatalogue {
    uint32_t numDownloads = 0;
    DOWNLOADDATA* downloadData = nullptr;  // numDownloads entries in catalogue order, owned (new[])
    std::string catalogueUrl;  // where downloadData came from: relative addresses resolve against it
    DownloadMenu menu;         // the pop-up menu of the entries
    std::string status;        // the status line
    std::string detail;        // why, under the status line; may be empty
    // entries left out because the install would refuse their address: the
    // name and why, for a command that asks for one by name
    std::vector<std::pair<std::string, std::string>> refused;

    DownloadCatalogue();
    ~DownloadCatalogue();  // frees downloadData
    DownloadCatalogue(const DownloadCatalogue&) = delete;
    DownloadCatalogue& operator=(const DownloadCatalogue&) = delete;
    void Cleanup();        // safe to call twice
};

// The catalogue's address on a web host ("https://h", "http://h:8000/x/",
// "file:///srv/share"), or "" for an empty host.
std::string CatalogueUrl(const std::string& webHost);

// The strings of a catalogue: the root must be an array; of its first
// kMaxCatalogueItems items those that are not strings are left out and counted
// in *notStrings, and the items past them are counted in *beyond. False with a
// reason when the bytes are no property list or the root is not an array.
bool ReadCatalogueStrings(const uint8_t* bytes, size_t size, std::vector<std::string>* strings, int* notStrings,
                          size_t* beyond, std::string* error);

// The check once the catalogue has been fetched (or not), step by step:
//  1. a failed fetch shows kNoConnectionText, kTooSlowText for a server too
//     slow, or kNoCatalogueText for an HTTP error status (the reason in
//     detail); the menu and downloadData stay as they were;
//  2. the text is parsed; a text that is no property list, or whose root is
//     not an array, is reported likewise with the previous list kept;
//     otherwise the previous entries are freed and new ones allocated;
//  3. each string is split at its first ";": the name (cut to 39 characters)
//     and the address (the rest, cut to 511). Strings without ";", with an
//     empty name or address, and items that are not strings are left out and
//     counted in the status line, as is a catalogue cut to its first
//     kMaxCatalogueItems items. With an installed catalogue that is not empty,
//     an entry EntryInstalled finds is left out;
//  4. the menu is emptied and refilled in catalogue order, or holds the single
//     disabled item "None".
// installed may be null.
void CheckFetchedCatalogue(DownloadCatalogue* d, const FetchResult& fetched, CATALOGUE* installed);

// True when the user has the entry's car type already: a car file in the
// installed catalogue's second folder carries its name in the header, or the
// file its address would be installed as (CarFileNameFor) is there, which
// holds a car whose header names it otherwise than the catalogue does.
bool EntryInstalled(CATALOGUE* installed, const std::string& catalogueUrl, const DOWNLOADDATA& entry);

// The menu from the entries: their names, or "None" disabled when there are none.
void FillDownloadMenu(DownloadCatalogue* d);

// Takes entry index out (after it was installed) and refills the menu.
void RemoveDownload(DownloadCatalogue* d, uint32_t index);

// text cut to at most maxBytes bytes, never inside a UTF-8 character.
std::string CutText(const std::string& text, size_t maxBytes);
