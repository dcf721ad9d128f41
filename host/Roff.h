// Text for the man pages, which the programs write from their own option
// tables: roff escapes for one line of running text.
#pragma once

#include <string>

// Backslashes and dashes escaped, and a leading dot or quote made harmless.
std::string Roff(const std::string& text);
