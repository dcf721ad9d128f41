// Writing a file that must not replace anything: the bytes go to a temporary
// file in the folder first, and are then given the first free name of
// "stem.ext", "stem-2.ext", "stem-3.ext"... in one step that fails rather
// than overwrite, so a file that appears meanwhile is never lost either.
#pragma once

#include <cstddef>
#include <string>

// name is a plain file name (no '/'); folder ends in '/' or not. The file gets
// mode 0644. On success *chosen is the name it got; on failure nothing is left
// behind and *error says why. Temporary files that an earlier write left in
// the folder when its process died are removed first.
bool WriteNewFile(const std::string& folder, const std::string& name, const void* bytes, size_t size,
                  std::string* chosen, std::string* error);
