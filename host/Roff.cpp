// Roff escapes for the generated man pages.
#include "host/Roff.h"

// Turns plain text into roff source: RoffExamples passes each command and explanation through
// Roff, while its own requests stay unescaped.
std::string Roff(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // Runs after the loop, which would escape this backslash too.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string RoffExamples(const RoffExample* examples, int count)
{
    std::string section = ".SH EXAMPLES\n";
    for (int i = 0; i < count; ++i)
        section += ".TP\n.B " + Roff(examples[i].command) + "\n" + Roff(examples[i].what) + "\n";
    return section;
}
