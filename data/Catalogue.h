// The catalogue of installed car types: every valid ".car" file of the
// resource folder and the user's car folder, the user's choice among them, and
// whether a type of a given name is installed. The world keeps one to give its
// cars their types; the settings window and the download check keep one of
// their own, with no world.
#pragma once

#include "maths/Settings.h"

#include <cstddef>
#include <cstdint>

struct CARINFO;

struct CATALOGUE {
    char dataPath[kPathSize] = {};   // resource folder, ends in '/'
    char dataPath2[kPathSize] = {};  // user's car folder, ends in '/'
    int32_t* selection = nullptr;    // indices into dataList of the enabled car types, owned
    int32_t numSelection = 0;
    CARINFO* dataList = nullptr;     // numData entries, owned
    int32_t numData = 0;

    CATALOGUE() = default;
    ~CATALOGUE();
    CATALOGUE(const CATALOGUE&) = delete;
    CATALOGUE& operator=(const CATALOGUE&) = delete;

    // Lists both folders, resource folder first, each in directory order.
    bool BuildDataList();
    // Applies the stored selection string ("a.car#b.car###" switches off a
    // and b) and builds selection; null or empty switches nothing off.
    bool FindDataSelection(const char* text, int length);
    // A valid car data file in the user's folder carries this header name.
    bool DataFileExists(const char* displayName);
    void CleanupDataList();          // safe to call twice
    int FindData(const char* fileName);
};

// Counts the files of both folders whose names are longer than the extension,
// end in it, hold no selection separator, and open as valid car data files.
// A folder that cannot be read counts nothing.
int CountFiles(const char* first, const char* second, const char* extension);

// out = folder immediately followed by name; false (out empty) when the
// whole path and its terminator do not fit in outSize bytes.
bool JoinPath(char* out, size_t outSize, const char* folder, const char* name);

// A directory entry the catalogue looks at: its name ends in the extension
// (case-sensitively); a name of the extension alone qualifies.
bool NameQualifies(const char* name, const char* extension);

// The stored car selection separates file names with '#', so a file whose name
// holds one could never be switched off (and switching it off would switch
// off the names on either side of its '#'): such files are not listed.
constexpr char kSelectionSeparator = '#';
bool NameSelectable(const char* name);
