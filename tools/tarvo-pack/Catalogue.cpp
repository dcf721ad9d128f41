// The catalogue writer: a sorted scan of the folder, the car check for each
// file, and the quoting of the text property-list form.
#include "tools/tarvo-pack/Catalogue.h"

#include "data/CarCheck.h"
#include "platform/AtomicFile.h"

#include <dirent.h>

#include <algorithm>
#include <vector>

namespace {

// Writes carTypes.plist into a folder of .car files, with one quoted "name;address" entry for each
// file that passes its checks. The file names are collected and sorted, then CheckCarFile supplies
// each car's name, and the address is the base URL followed by the percent-encoded file name.
// Files that fail a check are reported on err and left out without changing the result; only an
// unreadable folder or a failed write returns 1.
std::string PercentEncoded(const std::string& name)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // Bytes from 0x80 up would be negative in a signed char and give a wrong index into kHex
        // below.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            // The high four bits come first, so a space, 0x20, becomes %20.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// A quoted string of the text form.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The length test rejects a bare ".car", and the comparison is case-sensitive.
bool EndsWithCar(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".car") == 0; }

}  // namespace

int WriteCatalogue(const std::string& folder, const std::string& baseUrl, std::ostream& out, std::ostream& err)
{
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    DIR* const dir = opendir(base.c_str());
    if (dir == nullptr) {
        err << "tarvo-pack: " << folder << ": cannot be read\n";
        return 1;
    }
    std::vector<std::string> files;
    for (const dirent* e = readdir(dir); e != nullptr; e = readdir(dir))
        if (e->d_name[0] != '.' && EndsWithCar(e->d_name)) files.push_back(e->d_name);
    closedir(dir);
    // readdir promises no order; sorting gives the same catalogue for the same files.
    std::sort(files.begin(), files.end());

    std::string prefix = baseUrl;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // A base of "." or "./" leaves the addresses as bare file names, while "cars//" becomes
    // "cars/".
    prefix = prefix == "." ? std::string() : prefix + "/";
    std::string text = "// Car types for Tarvo's download catalogue: \"name;address\" each.\n(\n";
    int listed = 0;
    for (const std::string& file : files) {
        const CarCheck check = CheckCarFile(base + file);
        if (!check.usable) {
            err << "tarvo-pack: left out: " << CarCheckMessage(check) << "\n";
            continue;
        }
        // the name ends at the first ";" of the entry
        if (check.name.empty() || check.name.find(';') != std::string::npos) {
            err << "tarvo-pack: left out: " << base << file << ": its name \"" << check.name
                << "\" is empty or holds \";\"\n";
            continue;
        }
        // With prefix "cars/", the name Red Fox and the file "red fox.car" give "Red
        // Fox;cars/red%20fox.car". Quoting comes last so that it also escapes quotes and
        // backslashes in the name.
        text += "    " + Quoted(check.name + ";" + prefix + PercentEncoded(file)) + ",\n";
        out << check.name << "\t" << file << "\n";
        ++listed;
    }
    text += ")\n";
    std::string error;
    if (!WriteFileAtomically(base + "carTypes.plist", text.data(), text.size(), &error)) {
        err << "tarvo-pack: " << error << "\n";
        return 1;
    }
    out << base << "carTypes.plist: " << listed << (listed == 1 ? " car type\n" : " car types\n");
    return 0;
}
