// Outside text (car names, file names, catalogue entries, server answers)
// made safe to print: a terminal must never receive a control sequence from a
// file or a server, and one entry must stay on one line.
#pragma once

#include <string>

// Control characters written as escapes (\t, \n, \r, \xNN, ESC as \x1b) and
// backslashes doubled; everything else as it is.
std::string PrintableText(const std::string& text);
