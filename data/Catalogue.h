// The catalogue's scan of the two car folders: how many valid car data files
// with a given extension they hold. The listing itself is a member of the world.
#pragma once

// Counts the files of both folders whose names are longer than the extension,
// end in it, and open as valid car data files. A folder that cannot be read
// counts nothing.
int CountFiles(const char* first, const char* second, const char* extension);
