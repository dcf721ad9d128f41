// Text for the man pages, which the programs write from their own option
// tables: roff escapes for one line of running text.
#pragma once

#include <string>

// Backslashes and dashes escaped, and a leading dot or quote made harmless.
std::string Roff(const std::string& text);
// An EXAMPLES section: each example a command to type (in bold) with what it
// does below it.
struct RoffExample {
    const char* command;
    const char* what;
};
std::string RoffExamples(const RoffExample* examples, int count);
