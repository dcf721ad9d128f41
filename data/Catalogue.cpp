// The world's catalogue of installed car types: scans the resource folder and
// the user's car folder for valid ".car" files (count, list, name), applies
// the stored selection string, and answers which names are installed.
#include "data/Catalogue.h"

#include "data/CarData.h"
#include "data/CarFile.h"
#include "maths/Misc.h"
#include "world/MainClass.h"

#include <dirent.h>

#include <cstring>
#include <new>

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

bool MAINCLASS::BuildDataList()
{
    // A set-up tried again replaces the previous list rather than piling up.
    CleanupDataList();
    delete[] selection;
    selection = nullptr;
    numSelection = 0;

    numData = CountFiles(dataPath, dataPath2, kCarExtension);
    if (numData < 1) {
        numData = 0;
        ERRORCLOSE("No Data Files Found!");
        return false;
    }
    dataList = new (std::nothrow) CARINFO[numData];
    if (dataList == nullptr) {
        numData = 0;
        ERRORCLOSE("Error Allocating Memory!");
        return false;
    }

    // Listing pass: the counted files, in directory order, resource folder first.
    int found = 0;
    for (const char* folder : {static_cast<const char*>(dataPath), static_cast<const char*>(dataPath2)}) {
        DIR* const dir = opendir(folder);
        if (dir == nullptr) continue;
        while (found < numData) {
            const dirent* const entry = readdir(dir);
            if (entry == nullptr) break;
            if (!NameQualifies(entry->d_name, kCarExtension) || !NameSelectable(entry->d_name) ||
                !OpensAsCarFile(folder, entry->d_name))
                continue;
            CARINFO& info = dataList[found++];
            std::strncpy(info.fileName, entry->d_name, sizeof info.fileName - 1);
            std::strncpy(info.folder, folder, sizeof info.folder - 1);
        }
        closedir(dir);
    }
    // Files that vanished between the passes are dropped; their entries stay
    // constructed and unused.
    if (found < numData) numData = found;

    // Naming pass: the display name from each file's header.
    for (int i = 0; i < numData; ++i) {
        CARINFO& info = dataList[i];
        char path[kPathSize] = {};
        DATAFILE file;
        if (!JoinPath(path, sizeof path, info.folder, info.fileName) || !file.Open(path)) {
            ERRORCLOSE("Error Loading Data!");
            return false;
        }
        // A header name that fills its 40 bytes is cut to fit the entry's terminator.
        std::memcpy(info.name, file.header.name, sizeof info.name - 1);
        info.name[sizeof info.name - 1] = '\0';
        file.Close();
    }
    return true;
}

bool MAINCLASS::FindDataSelection(const char* text, int length)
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

bool MAINCLASS::DataFileExists(const char* displayName)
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

void MAINCLASS::CleanupDataList()
{
    delete[] dataList;  // entries go last first, each with its loaded car type
    dataList = nullptr;
    numData = 0;
}

int MAINCLASS::FindData(const char* fileName)
{
    for (int e = 0; e < numData; ++e) {
        if (std::strcmp(dataList[e].fileName, fileName) == 0) return e;
    }
    return -1;
}
