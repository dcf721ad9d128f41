// Where the diagnostic dumps go: a file in the user's state folder,
// $XDG_STATE_HOME/tarvo/ or ~/.local/state/tarvo/.
#pragma once

#include <string>

// The full path of name in the state folder, creating the folders that are
// missing; empty when there is no usable home or state folder.
std::string DiagnosticFilePath(const char* name);
