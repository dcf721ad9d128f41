// The catalogue of installed car types: scans the resource folder and the
// user's car folder for valid ".car" files (count, list, name), applies the
// stored selection string, and answers which names are installed.
#include "data/Catalogue.h"

#include "data/CarData.h"
#include "data/CarFile.h"
#include "maths/Misc.h"

#include <dirent.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
constexpr const char* kCarExtension = ".car";
constexpr int kMaxSelectionName = 255;  // longest file name; longer names are dropped

bool OpensAsCarFile(const char* folder, const char* name)
{
    char path[kPathSize] = {};
    if (!JoinPath(path, sizeof path, folder, name)) return false;
    DATAFILE file;
    if (!file.Open(path)) return false;
    file.Close();
    return true;
}

int CountFolder(const char* folder, const char* extension)
{
    DIR* const dir = opendir(folder);
    if (dir == nullptr) return 0;
    const size_t extensionLength = std::strlen(extension);
    int count = 0;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        // The count, unlike the listing, wants a name longer than the extension.
        if (std::strlen(entry->d_name) > extensionLength && NameQualifies(entry->d_name, extension) &&
            NameSelectable(entry->d_name) && OpensAsCarFile(folder, entry->d_name)) {
            ++count;
        }
    }
    closedir(dir);
    return count;
}
}  // namespace

bool JoinPath(char* out, size_t outSize, const char* folder, const char* name)
{
    const size_t folderLength = std::strlen(folder);
    const size_t nameLength = std::strlen(name);
    if (outSize == 0) return false;
    out[0] = '\0';
    if (folderLength >= outSize || nameLength >= outSize - folderLength) return false;
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    return true;
}

bool NameQualifies(const char* name, const char* extension)
{
    const size_t nameLength = std::strlen(name);
    const size_t extensionLength = std::strlen(extension);
    return nameLength >= extensionLength &&
           std::memcmp(name + nameLength - extensionLength, extension, extensionLength) == 0;
}

bool NameSelectable(const char* name) { return std::strchr(name, kSelectionSeparator) == nullptr; }

int CountFiles(const char* first, const char* second, const char* extension)
{
    return CountFolder(first, extension) + CountFolder(second, extension);
}

CATALOGUE::~CATALOGUE()
{
    CleanupDataList();
    delete[] selection;
}

bool CATALOGUE::BuildDataList()
{
    // A set-up tried again replaces the previous list rather than piling up.
    CleanupDataList();
    delete[] selection;
    selection = nullptr;
    numSelection = 0;

    // One pass: each folder listed once and each qualifying file opened once,
    // in directory order, resource folder first; the display name comes from
    // the header that opening read.
    struct Found {
        const char* folder;
        std::string fileName;
        char name[40];
    };
    std::vector<Found> found;
    for (const char* folder : {static_cast<const char*>(dataPath), static_cast<const char*>(dataPath2)}) {
        DIR* const dir = opendir(folder);
        if (dir == nullptr) continue;
        for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
            // The count wants a name longer than the extension.
            if (std::strlen(entry->d_name) <= std::strlen(kCarExtension) ||
                !NameQualifies(entry->d_name, kCarExtension) || !NameSelectable(entry->d_name))
                continue;
            char path[kPathSize] = {};
            DATAFILE file;
            if (!JoinPath(path, sizeof path, folder, entry->d_name) || !file.Open(path)) continue;
            Found f{folder, entry->d_name, {}};
            // A header name that fills its 40 bytes is cut to fit the entry's terminator.
            std::memcpy(f.name, file.header.name, sizeof f.name - 1);
            file.Close();
            found.push_back(std::move(f));
        }
        closedir(dir);
    }
    if (found.empty()) {
        numData = 0;
        ERRORCLOSE("No Data Files Found!");
        return false;
    }
    dataList = new (std::nothrow) CARINFO[found.size()];
    if (dataList == nullptr) {
        numData = 0;
        ERRORCLOSE("Error Allocating Memory!");
        return false;
    }
    numData = static_cast<int>(found.size());
    for (int i = 0; i < numData; ++i) {
        CARINFO& info = dataList[i];
        std::strncpy(info.fileName, found[i].fileName.c_str(), sizeof info.fileName - 1);
        std::strncpy(info.folder, found[i].folder, sizeof info.folder - 1);
        std::memcpy(info.name, found[i].name, sizeof info.name);
    }
    return true;
}

bool CATALOGUE::FindDataSelection(const char* text, int length)
{
    delete[] selection;
    selection = nullptr;
    numSelection = 0;

    // Names of the switched-off types, each ended by '#'; an empty name ends the list.
    if (text != nullptr && length >= 1) {
        char name[kMaxSelectionName + 1] = {};
        int nameLength = 0;
        bool tooLong = false;
        for (int i = 0; i < length; ++i) {
            if (text[i] != '#') {
                if (nameLength < kMaxSelectionName) {
                    name[nameLength++] = text[i];
                } else {
                    tooLong = true;
                }
                continue;
            }
            if (nameLength == 0 && !tooLong) break;
            if (!tooLong) {
                for (int e = 0; e < numData; ++e) {
                    CARINFO& info = dataList[e];
                    if (std::strlen(info.fileName) == static_cast<size_t>(nameLength) &&
                        std::memcmp(info.fileName, name, nameLength) == 0) {
                        info.selected = false;
                        break;
                    }
                }
            }
            nameLength = 0;
            tooLong = false;
        }
    }

    int count = 0;
    for (int e = 0; e < numData; ++e) count += dataList[e].selected ? 1 : 0;
    if (count == 0) {
        // Every type switched off: every type takes part.
        for (int e = 0; e < numData; ++e) dataList[e].selected = true;
        count = numData;
    }

    selection = new (std::nothrow) int32_t[count > 0 ? count : 1];
    if (selection == nullptr) return false;
    numSelection = count;
    int filled = 0;
    for (int e = 0; e < numData && filled < count; ++e) {
        if (dataList[e].selected) selection[filled++] = e;
    }
    return true;
}

bool CATALOGUE::DataFileExists(const char* displayName)
{
    DIR* const dir = opendir(dataPath2);
    if (dir == nullptr) return false;
    const size_t wanted = std::strlen(displayName);
    bool exists = false;
    for (const dirent* entry = readdir(dir); entry != nullptr && !exists; entry = readdir(dir)) {
        if (!NameQualifies(entry->d_name, kCarExtension)) continue;
        char path[kPathSize] = {};
        DATAFILE file;
        if (!JoinPath(path, sizeof path, dataPath2, entry->d_name) || !file.Open(path)) continue;
        // The header's name need not hold a NUL within its 40 bytes.
        exists = strnlen(file.header.name, sizeof file.header.name) == wanted &&
                 std::memcmp(file.header.name, displayName, wanted) == 0;
        file.Close();
    }
    closedir(dir);
    return exists;
}

void CATALOGUE::CleanupDataList()
{
    delete[] dataList;  // entries go last first, each with its loaded car type
    dataList = nullptr;
    numData = 0;
}

int CATALOGUE::FindData(const char* fileName)
{
    for (int e = 0; e < numData; ++e) {
        if (std::strcmp(dataList[e].fileName, fileName) == 0) return e;
    }
    return -1;
}
