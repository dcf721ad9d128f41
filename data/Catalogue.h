// The catalogue's scan of the two car folders: how many valid car data files
// with a given extension they hold, and the joining of folder and file name.
// The listing itself is a member of the world.
#pragma once

#include <cstddef>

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
